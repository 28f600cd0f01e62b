// Preparing the neighbours of the shown drawing: while the user looks at a file, the viewer
// converts the file a step forward would show (and then the one a step back would show) in the
// background, so that the step shows it at once. Here are the rules, without any process or
// window: when a prepared result may stand in for a load, which files to prepare in which order,
// and what a new load keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "platform/files.h"
#include "render/convert_plan.h"
#include "viewer/navigation.h"

namespace pictara {

struct TSettings;

// No input for this long after a load has finished, and the viewer starts preparing.
inline constexpr uint32_t kPreloadIdleMs = 300;
// A preparation that has not ended by then is ended, when the loads' own time limit is none.
inline constexpr uint32_t kPreparationTimeLimitMs = 60000;

// The settings that decide what a conversion makes of a file: the renderer and its program, the
// helper copy, the additional arguments and how the raster is decoded.
struct TConversionShape {
  TConverter Converter = TConverter::Rsvg;
  bool UseRSVGHelper = true;
  std::string RSVGPath;
  std::string ImageMagickPath64;
  std::string ImageMagickPath;
  std::string InkscapePath;
  std::string RSVGAdditionalCmd;
  std::string ImageMagicAdditionalCmd;
  bool InternalConvertPNGtoBitmap = false;
  friend bool operator==(const TConversionShape&, const TConversionShape&) = default;
};

TConversionShape ConversionShapeOf(const TSettings& settings);

// Everything a prepared result must still match when a load asks for its file.
struct TPreparedKey {
  // The name as the load asks for it.
  std::string FileName;
  // The file as it was when the preparation started; none: it could not be read, and such a key
  // never matches.
  std::optional<TFileStamp> Stamp;
  // The size asked for and the do-not-enlarge option of that load.
  Size Box;
  bool DontEnlarge = false;
  TConversionShape Shape;
  friend bool operator==(const TPreparedKey&, const TPreparedKey&) = default;
};

TPreparedKey PreparedKeyFor(const std::string& fileName, const std::optional<TFileStamp>& stamp, Size box,
                            bool dontEnlarge, const TSettings& settings);

// How a preparation ended.
enum class TPreparedOutcome {
  Converted,    // the converter left a raster file
  Failed,       // the converter ran to its end and left nothing usable
  NotPrepared,  // it was ended, timed out or never started
};

// What a load does with a preparation of the file it asks for.
enum class TPreparedUse {
  Show,           // decode and show the prepared raster
  FailedLoad,     // the file cannot be shown: the load fails without converting again
  ConvertAfresh,  // the preparation tells nothing about the file as it is now
};

// A result stands in for the load only when everything that shaped it is unchanged: file name,
// size, last-write and change time, the size asked for, the do-not-enlarge option and the
// conversion settings.
TPreparedUse UsePrepared(const TPreparedKey& prepared, TPreparedOutcome outcome, const TPreparedKey& wanted);

// The order in which the two neighbours are prepared: the direction of the user's last step first.
enum class TPreloadDirection { Forward, Backward };

// A step forward turns the preparations forward, a step back backward; showing the current entry
// again keeps the direction.
TPreloadDirection DirectionAfter(TNavigationStep step, TPreloadDirection current);

// The files a step forward and a step back would load first. In a folder of two files both are
// the other file; with one file or none there are no neighbours.
struct TNeighbours {
  std::optional<std::string> Next;
  std::optional<std::string> Previous;
  friend bool operator==(const TNeighbours&, const TNeighbours&) = default;
};

// As NavigateFolder steps from `index` in `files` (an index outside the list: forward lands on the
// first entry, backward on the last).
TNeighbours NeighboursOf(const std::vector<std::string>& files, int32_t index);

// The neighbours as navigation will find them. Once the user has stepped, the viewer's own list
// and position decide; before that a private listing of the folder, made the way navigation makes
// its list, stands in, so the viewer's list stays absent until the first step. The private
// listing is made once per folder; a folder that cannot be listed has no neighbours.
class TLookAhead {
 public:
  TNeighbours Neighbours(const std::optional<std::vector<std::string>>& FilesList, int32_t FileIndex,
                         const std::string& OpenedFileName, const TFolderSource& source);

 private:
  std::string folder_;
  std::optional<std::vector<std::string>> files_;
};

// What the viewer has prepared or is preparing, by file name.
struct TPreloadState {
  TNeighbours Neighbours;
  TPreloadDirection Direction = TPreloadDirection::Forward;
  // Files with a preparation kept: a raster, or the knowledge that the converter failed or
  // gave up on them (so they are not prepared again and again).
  std::vector<std::string> Prepared;
  // The file whose preparation runs now.
  std::optional<std::string> Running;
};

// The next move of the background work.
struct TPreloadStep {
  // Kept preparations of files that no longer neighbour the shown one: deleted.
  std::vector<std::string> Discard;
  // The running preparation is of a file that no longer neighbours the shown one: ended.
  bool EndRunning = false;
  // The file to prepare next, when nothing (else) runs.
  std::optional<std::string> Start;
};

// At most one preparation per direction (one for both when the two neighbours are the same file),
// at most one running, the direction of the last step first.
TPreloadStep PlanPreload(const TPreloadState& state);

}  // namespace pictara

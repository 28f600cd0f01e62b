// The viewer's background conversions: at most one converter runs beside the viewer at a time,
// looked at from a timer of the viewer's window (no thread of ours). What it is for is its kind:
// preparing a neighbouring file (at a low priority), rendering the part in view at the shown scale
// (a detail render), or asking a converter whether it can render such a part (the probe). A detail
// render or the probe takes the slot from a preparation, which a later Tick starts again.
//
// Prepared results are kept as their converter's output files, decoded only when a load uses
// them, at most one per direction. Every output this object holds or a running converter may
// still write is deleted when it is discarded, ended or the object goes. Every conversion has a
// time limit: one that runs out is ended, its output deleted, and it counts as not prepared (a
// preparation) or as timed out (a detail render or the probe).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/convert.h"
#include "viewer/preload.h"

namespace pictara {

// What a background conversion is for.
enum class TBackgroundKind { Neighbour, Detail, Probe };

// A detail render or probe that is over.
struct TFinishedRender {
  TBackgroundKind Kind = TBackgroundKind::Detail;
  // The converter's raster, now the caller's to delete; empty when it made none.
  std::string Output;
  // It ran out of time, or it was ended (by a load, or as stale) before it finished.
  bool TimedOut = false;
  bool Ended = false;
  // The converter program it ran.
  std::string Program;
  // From its start to the moment it was seen to have ended.
  std::chrono::steady_clock::duration RunTime{};
};

using TClockFunction = std::function<std::chrono::steady_clock::time_point()>;

// Starts a conversion without waiting for it; null when nothing could be started.
using TStartConversionFunction = std::function<std::unique_ptr<TRunningConversion>(const TConvertRequest&)>;

// What a load gets for the file it asks for.
struct TPreparedForLoad {
  TPreparedUse Use = TPreparedUse::ConvertAfresh;
  // Show: the raster file, now the load's to delete.
  std::string Output;
  Size Natural;
  // Set when that file's preparation was still running and matches: the load waits for it as for
  // its own converter (Use is ConvertAfresh then).
  std::unique_ptr<TRunningConversion> Running;
};

class TBackgroundWork {
 public:
  explicit TBackgroundWork(TStartConversionFunction start, TClockFunction now = nullptr);
  ~TBackgroundWork();
  TBackgroundWork(const TBackgroundWork&) = delete;
  TBackgroundWork& operator=(const TBackgroundWork&) = delete;

  // One look from the timer: a finished conversion's result is kept; then preparations that no
  // longer neighbour the shown file are discarded and the next one is started. `keyFor` gives the
  // key a load of a file would have now (its size, the settings, the file's stamp). Never shows
  // anything. A preparation started gets `limitMs` (0: none). Starts nothing while a detail render
  // or the probe runs. True while a converter runs.
  bool Tick(const TNeighbours& neighbours, TPreloadDirection direction,
            const std::function<TPreparedKey(const std::string&)>& keyFor,
            const std::function<TConvertRequest(const std::string&)>& requestFor, uint32_t limitMs);
  // Only polls the running converter (ending one past its time limit) and keeps its result;
  // starts nothing.
  void Poll();

  // Starts a detail render or the probe now, with its time limit; a running preparation is ended
  // first (and prepared again later), a running render too. False when nothing could be started.
  // Throws as StartConversion.
  bool StartRender(TBackgroundKind kind, const TConvertRequest& request, uint32_t limitMs);
  // A detail render or the probe runs.
  bool RenderRunning() const { return running_ && runningKind_ != TBackgroundKind::Neighbour; }
  // Ends a running detail render or probe; it is then over (Ended).
  void EndRender();
  // The detail render or probe that is over, once.
  std::optional<TFinishedRender> TakeFinishedRender();

  // Ends a running preparation and deletes every kept result; detail renders go on.
  void DiscardPrepared();

  // For a load of `wanted.FileName`: a matching result, or the matching preparation still
  // running (handed over); anything else that runs is ended, and a result that does not match is
  // discarded.
  TPreparedForLoad TakeFor(const TPreparedKey& wanted);

  // Ends what runs and deletes every kept result and the raster of a finished render (a reload
  // at another size, a close); that render counts as ended.
  void DiscardAll();
  // Ends what runs; the kept results stay (an ended render is over: TakeFinishedRender).
  void EndRunning();

  bool Running() const { return running_ != nullptr; }
  // The files with a kept result, in no particular order.
  std::vector<std::string> PreparedFiles() const;

 private:
  struct TKept {
    TPreparedKey Key;
    TPreparedOutcome Outcome = TPreparedOutcome::NotPrepared;
    std::string Output;
    Size Natural;
  };
  void Discard(const std::string& fileName);
  void Harvest();
  void KeepNotPrepared(TPreparedKey key);
  void Finish(TFinishedRender finished);

  TStartConversionFunction start_;
  TClockFunction now_;
  std::chrono::steady_clock::time_point started_;
  uint32_t limitMs_ = 0;
  std::optional<TFinishedRender> finished_;
  std::vector<TKept> kept_;
  std::unique_ptr<TRunningConversion> running_;
  TPreparedKey runningKey_;
  TBackgroundKind runningKind_ = TBackgroundKind::Neighbour;
};

}  // namespace pictara

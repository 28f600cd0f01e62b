/*
 * Decides the background preparation of the shown file's neighbours, without processes or windows.
 * PreparedKeyFor records what shaped a conversion, both when a preparation starts and when a load
 * asks, and UsePrepared compares the two records to choose whether the load shows, fails or
 * converts. DirectionAfter follows each navigation step and TLookAhead finds the neighbours,
 * before and after the viewer's own list exists. PlanPreload combines those into the next discard,
 * end or start of background work.
 */
#include "viewer/preload.h"

#include <algorithm>

#include "settings/settings.h"

namespace pictara {

// Only the settings that change a conversion's result are copied, so a change to any other setting
// leaves prepared results usable; the converter is chosen by ConverterFor from the two flags.
TConversionShape ConversionShapeOf(const TSettings& settings) {
  TConversionShape shape;
  shape.Converter = ConverterFor(settings.UseImageMagick, settings.UseInkscape);
  shape.UseRSVGHelper = settings.UseRSVGHelper;
  shape.RSVGPath = settings.RSVGPath;
  shape.ImageMagickPath64 = settings.ImageMagickPath64;
  shape.ImageMagickPath = settings.ImageMagickPath;
  shape.InkscapePath = settings.InkscapePath;
  shape.RSVGAdditionalCmd = settings.RSVGAdditionalCmd;
  shape.ImageMagicAdditionalCmd = settings.ImageMagicAdditionalCmd;
  shape.InternalConvertPNGtoBitmap = settings.InternalConvertPNGtoBitmap;
  return shape;
}

TPreparedKey PreparedKeyFor(const std::string& fileName, const std::optional<TFileStamp>& stamp, Size box,
                            bool dontEnlarge, const TSettings& settings) {
  return {fileName, stamp, box, dontEnlarge, ConversionShapeOf(settings)};
}

TPreparedUse UsePrepared(const TPreparedKey& prepared, TPreparedOutcome outcome, const TPreparedKey& wanted) {
  // A file that could not be read when either side looked tells nothing about its content.
  if (!prepared.Stamp || !wanted.Stamp || !(prepared == wanted)) return TPreparedUse::ConvertAfresh;
  switch (outcome) {
    case TPreparedOutcome::Converted: return TPreparedUse::Show;
    case TPreparedOutcome::Failed: return TPreparedUse::FailedLoad;
    // A preparation ended early or never started says nothing about the file, so it falls through
    // to a fresh conversion.
    case TPreparedOutcome::NotPrepared: break;
  }
  return TPreparedUse::ConvertAfresh;
}

TPreloadDirection DirectionAfter(TNavigationStep step, TPreloadDirection current) {
  switch (step) {
    case TNavigationStep::Next: return TPreloadDirection::Forward;
    case TNavigationStep::Previous: return TPreloadDirection::Backward;
    case TNavigationStep::None: break;
  }
  return current;
}

// Example: files {a, b, c} at index 5 gives next 0 (a) and previous 4, which is past the end, so
// Previous stays empty.
TNeighbours NeighboursOf(const std::vector<std::string>& files, int32_t index) {
  const auto count = static_cast<int32_t>(files.size());
  // With one file or none, both neighbours stay empty, matching navigation hiding its buttons.
  if (count <= 1) return {};
  // The same arithmetic as a step of NavigateFolder.
  const int32_t next = index + 1 >= count ? 0 : index + 1;
  const int32_t previous = index - 1 < 0 ? count - 1 : index - 1;
  TNeighbours neighbours;
  neighbours.Next = files[static_cast<size_t>(next)];
  // A position past the end (not reached by navigation itself) has no entry behind it.
  if (previous < count) neighbours.Previous = files[static_cast<size_t>(previous)];
  return neighbours;
}

TNeighbours TLookAhead::Neighbours(const std::optional<std::vector<std::string>>& FilesList, int32_t FileIndex,
                                   const std::string& OpenedFileName, const TFolderSource& source) {
  // Once the viewer's list exists, it alone decides, and the private listing is not consulted.
  if (FilesList) return NeighboursOf(*FilesList, FileIndex);
  const std::string folder = ExtractFilePath(OpenedFileName);
  // The private listing is rebuilt only when the shown file's folder differs from the one listed
  // last.
  if (!files_ || folder != folder_) {
    folder_ = folder;
    try {
      files_ = BuildFilesList(OpenedFileName, source);
    } catch (...) {
      // Navigation will report the listing error when the user steps; until then there is
      // nothing to prepare.
      files_.emplace();
    }
  }
  const auto at = std::find(files_->begin(), files_->end(), OpenedFileName);
  // A shown file missing from the listing gives -1, so Next is the first entry and Previous the
  // last.
  const int32_t index = at == files_->end() ? -1 : static_cast<int32_t>(at - files_->begin());
  return NeighboursOf(*files_, index);
}

// Example: direction Backward, Next a, Previous b, Prepared {b, c}, nothing running: wanted is {b,
// a}, c is discarded, and a is started. In a two-file folder both neighbours are the same file and
// are wanted once.
TPreloadStep PlanPreload(const TPreloadState& state) {
  std::vector<std::string> wanted;
  const auto want = [&](const std::optional<std::string>& file) {
    if (file && std::find(wanted.begin(), wanted.end(), *file) == wanted.end()) wanted.push_back(*file);
  };
  if (state.Direction == TPreloadDirection::Forward) {
    want(state.Neighbours.Next);
    want(state.Neighbours.Previous);
  } else {
    want(state.Neighbours.Previous);
    want(state.Neighbours.Next);
  }
  const auto isWanted = [&](const std::string& file) {
    return std::find(wanted.begin(), wanted.end(), file) != wanted.end();
  };
  TPreloadStep step;
  for (const std::string& file : state.Prepared) {
    if (!isWanted(file)) step.Discard.push_back(file);
  }
  step.EndRunning = state.Running && !isWanted(*state.Running);
  // A running preparation of a wanted file is left alone, and nothing new starts beside it; an
  // ended one lets a start be chosen in the same step.
  if (state.Running && !step.EndRunning) return step;
  for (const std::string& file : wanted) {
    if (std::find(state.Prepared.begin(), state.Prepared.end(), file) == state.Prepared.end()) {
      step.Start = file;
      break;
    }
  }
  return step;
}

}  // namespace pictara

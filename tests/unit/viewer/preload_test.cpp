#include "viewer/preload.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "settings/settings.h"
#include "viewer/reload_size.h"

namespace pictara {
namespace {

// The sizes of a viewer in a 800 x 600 window on a 1920 x 1080 screen.
Size BoxOf(TReloadMode mode, bool& dontEnlarge) {
  TReloadSizes sizes;
  sizes.SettingsOpenSize = {0, 0};
  sizes.ViewerOpenSize = {0, 0};
  sizes.ScreenSize = {1920, 1080};
  sizes.ClientSize = {800, 560};
  return GetReloadSize(mode, sizes, dontEnlarge);
}

TPreparedKey KeyFor(TReloadMode mode, const TFileStamp& stamp, const TSettings& settings,
                    const std::string& file = "/d/b.svg") {
  bool dontEnlarge = false;
  const Size box = BoxOf(mode, dontEnlarge);
  return PreparedKeyFor(file, stamp, box, dontEnlarge, settings);
}

TEST(PreparedMatch, OnlyAnUnchangedFileAtTheSameSizeAndSettingsIsShownFromItsPreparation) {
  const TFileStamp stamp{1234, 133000000001234567, 133000000001234567};
  const TSettings settings;
  struct Case {
    const char* name;
    std::function<void(TFileStamp&, TReloadMode&, TSettings&, std::string&)> change;
    TPreparedOutcome outcome;
    TPreparedUse use;
  } const kCases[] = {
      {"everything the same", [](auto&, auto&, auto&, auto&) {}, TPreparedOutcome::Converted, TPreparedUse::Show},
      {"another file", [](auto&, auto&, auto&, std::string& f) { f = "/d/c.svg"; }, TPreparedOutcome::Converted,
       TPreparedUse::ConvertAfresh},
      {"size on disk", [](TFileStamp& s, auto&, auto&, auto&) { ++s.Size; }, TPreparedOutcome::Converted,
       TPreparedUse::ConvertAfresh},
      // A save within the same second, or within the same 100 ns on Windows: full precision counts.
      {"last-write time by one unit", [](TFileStamp& s, auto&, auto&, auto&) { ++s.LastWriteTime; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      // A copy over the file keeps the source's last-write time; only the change time tells.
      {"change time only", [](TFileStamp& s, auto&, auto&, auto&) { ++s.ChangeTime; }, TPreparedOutcome::Converted,
       TPreparedUse::ConvertAfresh},
      {"another reload mode", [](auto&, TReloadMode& m, auto&, auto&) { m = TReloadMode::ScreenSize; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      // Window Size and Fit Big ask for the same box; only the do-not-enlarge option differs.
      {"same box, do-not-enlarge differs", [](auto&, TReloadMode& m, auto&, auto&) { m = TReloadMode::FitBigOnly; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      {"renderer", [](auto&, auto&, TSettings& s, auto&) { s.UseImageMagick = true; }, TPreparedOutcome::Converted,
       TPreparedUse::ConvertAfresh},
      {"rsvg-convert program", [](auto&, auto&, TSettings& s, auto&) { s.RSVGPath = "C:\\other\\rsvg-convert.exe"; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      {"additional arguments", [](auto&, auto&, TSettings& s, auto&) { s.RSVGAdditionalCmd = "--dpi-x 300"; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      {"ImageMagick arguments", [](auto&, auto&, TSettings& s, auto&) { s.ImageMagicAdditionalCmd = "-density 300"; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      {"helper copy", [](auto&, auto&, TSettings& s, auto&) { s.UseRSVGHelper = false; }, TPreparedOutcome::Converted,
       TPreparedUse::ConvertAfresh},
      {"PNG decoded as bitmap", [](auto&, auto&, TSettings& s, auto&) { s.InternalConvertPNGtoBitmap = true; },
       TPreparedOutcome::Converted, TPreparedUse::ConvertAfresh},
      // Settings that do not shape the raster keep the preparation.
      {"colours and status", [](auto&, auto&, TSettings& s, auto&) {
         s.BackgroundColor = 0x123456;
         s.ShowLoadingTime = false;
         s.TimeOutSec = 5;
         s.HighPriority = false;
       },
       TPreparedOutcome::Converted, TPreparedUse::Show},
      {"failed, nothing changed", [](auto&, auto&, auto&, auto&) {}, TPreparedOutcome::Failed,
       TPreparedUse::FailedLoad},
      // The file may have been mended since the converter failed on it.
      {"failed, file changed since", [](TFileStamp& s, auto&, auto&, auto&) { ++s.LastWriteTime; },
       TPreparedOutcome::Failed, TPreparedUse::ConvertAfresh},
      {"ended or timed out", [](auto&, auto&, auto&, auto&) {}, TPreparedOutcome::NotPrepared,
       TPreparedUse::ConvertAfresh},
  };
  const TPreparedKey prepared = KeyFor(TReloadMode::WindowSize, stamp, settings);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TFileStamp now = stamp;
    TReloadMode mode = TReloadMode::WindowSize;
    TSettings nowSettings = settings;
    std::string file = "/d/b.svg";
    c.change(now, mode, nowSettings, file);
    EXPECT_EQ(UsePrepared(prepared, c.outcome, KeyFor(mode, now, nowSettings, file)), c.use);
  }
}

TEST(PreparedMatch, AFileThatCouldNotBeReadNeverMatches) {
  const TSettings settings;
  TPreparedKey unread = KeyFor(TReloadMode::None, {}, settings);
  unread.Stamp.reset();
  for (TPreparedOutcome outcome : {TPreparedOutcome::Converted, TPreparedOutcome::Failed}) {
    EXPECT_EQ(UsePrepared(unread, outcome, unread), TPreparedUse::ConvertAfresh);
    EXPECT_EQ(UsePrepared(KeyFor(TReloadMode::None, {}, settings), outcome, unread), TPreparedUse::ConvertAfresh);
  }
}

TEST(PreloadDirection, FollowsTheLastStep) {
  struct Case {
    TNavigationStep step;
    TPreloadDirection before, after;
  } const kCases[] = {
      {TNavigationStep::Next, TPreloadDirection::Backward, TPreloadDirection::Forward},
      {TNavigationStep::Previous, TPreloadDirection::Forward, TPreloadDirection::Backward},
      {TNavigationStep::None, TPreloadDirection::Backward, TPreloadDirection::Backward},
      {TNavigationStep::None, TPreloadDirection::Forward, TPreloadDirection::Forward},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    EXPECT_EQ(DirectionAfter(c.step, c.before), c.after);
  }
}

// The file a press of an arrow button would load first, by navigation itself.
std::optional<std::string> FirstLoadOfAStep(std::vector<std::string> files, int32_t index, TNavigationStep step) {
  std::optional<std::vector<std::string>> list = files;
  std::optional<std::string> loaded;
  TFolderSource unused{[](const std::string&) -> std::vector<std::string> { throw std::logic_error("listed"); },
                       [](std::string_view, std::string_view) { return 0; }};
  NavigateFolder(list, index, step, "", unused, [&](const std::string& file) {
    if (!loaded) loaded = file;
    return true;
  });
  return loaded;
}

TEST(PreloadNeighbours, AreTheFilesTheArrowButtonsLoadFirst) {
  const std::vector<std::vector<std::string>> kLists = {
      {}, {"a"}, {"a", "b"}, {"a", "b", "c"}, {"a", "b", "c", "d", "e"},
  };
  for (const auto& files : kLists) {
    for (int32_t index = -1; index <= static_cast<int32_t>(files.size()); ++index) {
      // Navigation never leaves its index past the end while entries remain; the rest is checked
      // below.
      if (index == static_cast<int32_t>(files.size()) && !files.empty()) continue;
      SCOPED_TRACE(std::to_string(files.size()) + " files, index " + std::to_string(index));
      const TNeighbours n = NeighboursOf(files, index);
      EXPECT_EQ(n.Next, FirstLoadOfAStep(files, index, TNavigationStep::Next));
      EXPECT_EQ(n.Previous, FirstLoadOfAStep(files, index, TNavigationStep::Previous));
    }
  }
  // Two files: forward and back both reach the other one.
  EXPECT_EQ(NeighboursOf({"a", "b"}, 0), (TNeighbours{"b", "b"}));
  // An index past the end has nothing behind it (instead of reading past the list).
  EXPECT_EQ(NeighboursOf({"a", "b", "c"}, 4).Previous, std::nullopt);
}

// A folder listed on demand, counting the listings.
struct CountingFolder {
  std::vector<std::string> names{"c.svg", "a.svg", "notes.txt", "b.svgz"};
  bool fails = false;
  int listings = 0;
  TFolderSource Source() {
    return {[this](const std::string& folder) {
              ++listings;
              if (fails) throw std::runtime_error("cannot list " + folder);
              return names;
            },
            [](std::string_view a, std::string_view b) { return a.compare(b); }};
  }
};

TEST(PreloadLookAhead, ListsTheFolderPrivatelyUntilTheUserHasStepped) {
  CountingFolder folder;
  TLookAhead lookAhead;
  const std::optional<std::vector<std::string>> noList;
  EXPECT_EQ(lookAhead.Neighbours(noList, 0, "/d/a.svg", folder.Source()), (TNeighbours{"/d/b.svgz", "/d/c.svg"}));
  EXPECT_EQ(lookAhead.Neighbours(noList, 0, "/d/b.svgz", folder.Source()), (TNeighbours{"/d/c.svg", "/d/a.svg"}));
  EXPECT_EQ(folder.listings, 1);  // once per folder
  // A file of another folder (the host's next file) lists that folder.
  EXPECT_EQ(lookAhead.Neighbours(noList, 0, "/e/c.svg", folder.Source()), (TNeighbours{"/e/a.svg", "/e/b.svgz"}));
  EXPECT_EQ(folder.listings, 2);

  // Once the viewer has its own list, that list and position decide, whatever file is shown
  // (after the host's next file the position still tells where a step goes).
  const std::optional<std::vector<std::string>> list = std::vector<std::string>{"/d/a.svg", "/d/c.svg", "/d/x.svg"};
  EXPECT_EQ(lookAhead.Neighbours(list, 1, "/f/other.svg", folder.Source()), (TNeighbours{"/d/x.svg", "/d/a.svg"}));
  EXPECT_EQ(folder.listings, 2);
}

TEST(PreloadLookAhead, AFolderThatCannotBeListedHasNoNeighbours) {
  CountingFolder folder;
  folder.fails = true;
  TLookAhead lookAhead;
  EXPECT_EQ(lookAhead.Neighbours(std::nullopt, 0, "/d/a.svg", folder.Source()), TNeighbours{});
  // The failure is not retried on every idle moment.
  EXPECT_EQ(lookAhead.Neighbours(std::nullopt, 0, "/d/a.svg", folder.Source()), TNeighbours{});
  EXPECT_EQ(folder.listings, 1);
}

TEST(PreloadPlan, OneFilePerDirectionTheLastStepsDirectionFirst) {
  using V = std::vector<std::string>;
  const TNeighbours around{"C", "A"};  // shown: B of A B C D
  struct Case {
    const char* name;
    TPreloadState state;
    TPreloadStep step;
  } const kCases[] = {
      {"nothing yet: forward first", {around, TPreloadDirection::Forward, {}, {}}, {{}, false, "C"}},
      {"after a step back: backward first", {around, TPreloadDirection::Backward, {}, {}}, {{}, false, "A"}},
      {"next done: then the other direction", {around, TPreloadDirection::Forward, V{"C"}, {}}, {{}, false, "A"}},
      {"both done: nothing more", {around, TPreloadDirection::Forward, V{"A", "C"}, {}}, {{}, false, {}}},
      {"one runs: no second", {around, TPreloadDirection::Forward, {}, "C"}, {{}, false, {}}},
      {"the other one runs: no second", {around, TPreloadDirection::Forward, V{"C"}, "A"}, {{}, false, {}}},
      // Two files: both directions lead to the same file, prepared once.
      {"two files", {{"A", "A"}, TPreloadDirection::Forward, {}, {}}, {{}, false, "A"}},
      {"two files, prepared", {{"A", "A"}, TPreloadDirection::Backward, V{"A"}, {}}, {{}, false, {}}},
      {"one file", {{}, TPreloadDirection::Forward, {}, {}}, {{}, false, {}}},
      // After a step from B to C (its preparation used): A no longer neighbours, D is next.
      {"a new load keeps only neighbours", {{"D", "B"}, TPreloadDirection::Forward, V{"A"}, {}}, {V{"A"}, false, "D"}},
      {"and keeps the ones that still are", {{"D", "B"}, TPreloadDirection::Forward, V{"B"}, {}}, {{}, false, "D"}},
      {"a running one that no longer neighbours is ended",
       {{"D", "B"}, TPreloadDirection::Forward, V{"B"}, "A"},
       {{}, true, "D"}},
      {"a running one that still neighbours goes on",
       {{"D", "B"}, TPreloadDirection::Backward, {}, "D"},
       {{}, false, {}}},
      // The host showed a file of another folder: nothing of the old neighbours stays.
      {"no neighbours any more", {{}, TPreloadDirection::Forward, V{"A", "C"}, "D"}, {V{"A", "C"}, true, {}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TPreloadStep step = PlanPreload(c.state);
    EXPECT_EQ(step.Discard, c.step.Discard);
    EXPECT_EQ(step.EndRunning, c.step.EndRunning);
    EXPECT_EQ(step.Start, c.step.Start);
  }
}

}  // namespace
}  // namespace pictara

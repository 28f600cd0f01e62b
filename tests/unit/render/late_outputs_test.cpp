// The list of converters left running after their time limit, and the program-kind rule that
// decides how a converter is started.
#include "render/late_outputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/load_trace.h"
#include "platform/process.h"

namespace pictara {
namespace {

class TFakeProcess : public TRunningProcess {
 public:
  explicit TFakeProcess(const bool& exited) : exited_(exited) {}
  bool HasExited() override { return exited_; }

 private:
  const bool& exited_;
};

TEST(LateOutputs, DeletedOnceTheProgramHasExitedNeverWhileItRuns) {
  TLateOutputs list;
  bool firstExited = false, secondExited = false;
  list.Add(std::make_unique<TFakeProcess>(firstExited), "svg1.png");
  list.Add(std::make_unique<TFakeProcess>(secondExited), "svg2.png");
  list.Add(nullptr, "svg3.png");  // nothing left running: nothing to remember
  std::vector<std::string> removed;
  auto remove = [&](const std::string& name) {
    removed.push_back(name);
    return true;
  };

  list.Sweep(remove);
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(list.Size(), 2u);

  secondExited = true;
  list.Sweep(remove);
  EXPECT_EQ(removed, std::vector<std::string>{"svg2.png"});
  EXPECT_EQ(list.Size(), 1u);

  firstExited = true;
  list.Sweep(remove, /*mayBlock=*/false);
  EXPECT_EQ(removed, (std::vector<std::string>{"svg2.png", "svg1.png"}));
  EXPECT_EQ(list.Size(), 0u);
  list.Sweep(remove);  // forgotten once handled: never deleted twice
  EXPECT_EQ(removed.size(), 2u);
}

// A file held open by some other process cannot be deleted yet: it stays on the list, also when
// its converter has exited, until a sweep gets it deleted.
TEST(LateOutputs, FilesThatCannotBeDeletedYetAreTriedAgain) {
  TLateOutputs list;
  bool exited = true;
  list.Add(std::make_unique<TFakeProcess>(exited), "svg1.png");
  list.AddUndeleted("svg2.png");
  bool held = true;
  std::vector<std::string> tried;
  auto remove = [&](const std::string& name) {
    tried.push_back(name);
    return !held;
  };
  list.Sweep(remove);
  list.Sweep(remove);
  EXPECT_EQ(tried, (std::vector<std::string>{"svg1.png", "svg2.png", "svg1.png", "svg2.png"}));
  EXPECT_EQ(list.Size(), 2u);
  held = false;
  list.Sweep(remove);
  EXPECT_EQ(list.Size(), 0u);
}

TEST(ProgramKind, OnlyExeAndComStartDirectly) {
  struct Case {
    const char* program;
    bool direct;
  };
  const Case kCases[] = {
      {"C:\\rsvg\\rsvg-convert.exe", true},
      {"C:\\ImageMagick\\CONVERT.EXE", true},
      {"C:\\tools\\render.Com", true},
      {"C:\\my files\\r.exe", true},
      {"C:\\tools\\render.bat", false},
      {"C:\\tools\\render.CMD", false},
      {"C:\\tools\\rsvg-convert", false},       // no extension: the shell decides
      {"C:\\drawings\\readme.txt", false},      // a document
      {"C:\\tools\\render.exe.lnk", false},
      {"C:\\tools.exe\\render", false},
      {"exe", false},
      {".exe", true},
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(IsDirectlyStartable(c.program), c.direct);
  }
}

TEST(LoadTrace, TableSumsRepeatedPhasesAndShowsWhatNoPhaseCovers) {
  const std::string text = FormatLoadTrace(
      "load a.svg",
      {{"size read", 0.5}, {"converter run", 100}, {"size read", 0.25}, {"inflate (within decode)", 0.5}, {"decode", 1}},
      102.5);
  EXPECT_EQ(text,
            "Pictara load: load a.svg\n"
            "  size read: 0.75 ms\n"
            "  converter run: 100.00 ms\n"
            "  inflate (within decode): 0.50 ms\n"
            "  decode: 1.00 ms\n"
            "  (other): 0.75 ms\n"
            "  total: 102.50 ms\n");
  EXPECT_EQ(LoadTraceFileFor("", "/tmp/"), "");
  EXPECT_EQ(LoadTraceFileFor("0", "/tmp/"), "");
  EXPECT_EQ(LoadTraceFileFor("1", "/tmp/"), "/tmp/Pictara-trace.txt");
  EXPECT_EQ(LoadTraceFileFor("C:\\logs\\load.txt", "/tmp/"), "C:\\logs\\load.txt");
}

// Under the table each phase by itself, in the order the phases began: nested ones overlap the
// phase around them, a phase met twice shows twice, a phase with no known start is left out. No
// line has a colon, so readers of the table ("name: time") never take a timeline line for a phase.
TEST(LoadTrace, TimelineListsEachPhaseWhereItBeganAndEnded) {
  const std::string text = FormatLoadTimeline({{"converter run", 2000, 10},
                                               {"size read", 0.5, 1.25},
                                               {"raster decode", 12.5, 2010},
                                               {"inflate (within raster decode)", 2.5, 2011},
                                               {"prepared in the background", 300},
                                               {"size read", 0.25, 2030}});
  EXPECT_EQ(text,
            "  timeline in ms from the start, begin and end\n"
            "        1.25       1.75  size read\n"
            "       10.00    2010.00  converter run\n"
            "     2010.00    2022.50  raster decode\n"
            "     2011.00    2013.50  inflate (within raster decode)\n"
            "     2030.00    2030.25  size read\n");
  EXPECT_EQ(text.find(':'), std::string::npos);
  EXPECT_EQ(FormatLoadTimeline({{"detail converter run", 5}}), "") << "no start known: no timeline";
}

TEST(LoadTrace, OnlyTheOutermostLoadOfAThreadCollectsAndWrites) {
  const std::string file = ::testing::TempDir() + "pictara_trace_" + std::to_string(::getpid()) + ".txt";
  ::unlink(file.c_str());
  {
    TLoadTrace off("nothing");  // variable unset: no collecting, no file
    TTraceScope phase("size read");
    EXPECT_FALSE(TLoadTrace::Active());
  }
  ::setenv("PICTARA_TRACE", file.c_str(), 1);
  ::setenv("PICTARA_TRACE_TIMELINE", "1", 1);
  {
    TLoadTrace viewer("viewer a.svg");
    { TTraceScope creation("window and control creation"); }
    {
      TLoadTrace load("load a.svg");  // the first load inside the window creation
      TTraceScope run("converter run");
    }
    EXPECT_TRUE(TLoadTrace::Active());
  }
  ::unsetenv("PICTARA_TRACE");
  ::unsetenv("PICTARA_TRACE_TIMELINE");
  EXPECT_FALSE(TLoadTrace::Active());
  const std::optional<std::string> text = ReadFileBytes(file);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->find("Pictara load: viewer a.svg\n  window and control creation: "), 0u) << *text;
  EXPECT_NE(text->find("\n  converter run: "), std::string::npos);
  EXPECT_EQ(text->find("load a.svg"), std::string::npos);  // one table, written by the outermost
  // The timeline under the table, its phases in the order they ran.
  const size_t timeline = text->find("  timeline in ms from the start, begin and end\n");
  ASSERT_NE(timeline, std::string::npos) << *text;
  EXPECT_LT(text->find("window and control creation", timeline), text->find("converter run", timeline)) << *text;
  ::unlink(file.c_str());
}

}  // namespace
}  // namespace pictara

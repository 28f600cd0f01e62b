// Neighbours prepared in the background: the viewer converts the files a step would show while
// the user looks, and shows them at once when stepped onto. Every wait here is for an event (a
// converter gone, files written, a trace line), never for a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include <utility>
#include <string>

#include "converters/slow_converter.h"
#include "testbed/testbed.h"

namespace pictara::testing_support {
namespace {

namespace tb = pictara::testbed;

using tb::PumpUntil;

// A fresh folder of three drawings: a.svg, b.svg (100 x 100), c.svg.
std::wstring ThreeDrawings() {
  const std::wstring folder = tb::NewTempFolder(L"pictara-preload-");
  for (const auto& [name, fixture] : {std::pair{L"a.svg", "viewer/shapes.svg"}, std::pair{L"b.svg", "viewer/square100.svg"},
                                      std::pair{L"c.svg", "viewer/shapes.svg"}})
    CopyFileW(tb::FixturePath(fixture).c_str(), (folder + name).c_str(), FALSE);
  return folder;
}

// The slow converter as renderer: it holds the preparation of c.svg for as long as the test wants.
class Preload : public SlowConverterTest {
 protected:
  void SetUp() override {
    SlowConverterTest::SetUp();
    drawings_ = ThreeDrawings();
    copy_ = std::make_unique<tb::PluginCopy>(SlowIni(true, "PreloadNeighbours=1\r\n"));
    plugin_ = std::make_unique<tb::Plugin>(copy_->PluginPath());
  }
  void TearDown() override {
    plugin_.reset();
    copy_.reset();
    tb::RemoveTree(drawings_);
    SlowConverterTest::TearDown();
  }
  // Shows b.svg, then lets the viewer sit idle until the preparation of c.svg runs and has written
  // its first bytes; the converter waits for "go" from then on.
  std::unique_ptr<tb::ShownViewer> ShowAndHoldThePreparation() {
    EXPECT_TRUE(plugin_->Loaded()) << plugin_->Problem();
    EXPECT_TRUE(WriteFileBytes(go_, ""));
    auto shown = std::make_unique<tb::ShownViewer>(*plugin_, drawings_ + L"b.svg");
    EXPECT_TRUE(*shown);
    EXPECT_TRUE(WaitUntilGone(exe_.c_str()));
    EXPECT_TRUE(DeleteFileName(go_));
    EXPECT_TRUE(PumpUntil([&] { return ProcessRunning(exe_.c_str()) && OutputsOfOurs() > 0; }));
    return shown;
  }
  std::wstring drawings_;
  std::unique_ptr<tb::PluginCopy> copy_;
  std::unique_ptr<tb::Plugin> plugin_;
};

// The slow converter holds the preparation of c.svg for as long as the test wants.
TEST_F(Preload, CloseDuringAPreparationLeavesNoConverterAndNoFile) {
  auto shown = ShowAndHoldThePreparation();
  ASSERT_FALSE(HasFailure());
  shown->Close();
  EXPECT_TRUE(WaitUntilGone(exe_.c_str()));
  EXPECT_EQ(OutputsOfOurs(), 0);
}

// Esc while a step waits for the preparation of its file: the step stops, the picture and the
// position stay, and the file is still there for the next step.
TEST_F(Preload, EscWhileWaitingForARunningPreparationStopsTheStep) {
  auto held = ShowAndHoldThePreparation();
  ASSERT_FALSE(HasFailure());
  tb::ShownViewer& shown = *held;
  const std::wstring caption = shown.Lister().Caption();
  ASSERT_NE(caption.find(L"b.svg"), std::wstring::npos) << tb::Narrow(caption);

  // Queued before the step: the step's wait is the first to look at the queue.
  PostMessageW(shown.Box(), WM_KEYDOWN, VK_ESCAPE, 0);
  tb::PressKey(shown.Box(), VK_SPACE);
  EXPECT_EQ(shown.Lister().Caption(), caption) << "the picture shown before stays";
  EXPECT_TRUE(WaitUntilGone(exe_.c_str())) << "the preparation given up is ended";
  EXPECT_EQ(OutputsOfOurs(), 0);

  // Not dropped: the next Space shows it.
  ASSERT_TRUE(WriteFileBytes(go_, ""));
  tb::PressKey(shown.Box(), VK_SPACE);
  EXPECT_NE(shown.Lister().Caption().find(L"c.svg"), std::wstring::npos) << tb::Narrow(shown.Lister().Caption());
}

// A reload (here at the original size, E) while a preparation runs: the preparation was made for
// the old size, so it is ended and its output deleted before the reload converts. The converter
// may go on only once the preparation's process has ended, so the preparation cannot finish on
// its own in between.
TEST_F(Preload, AReloadDuringAPreparationEndsItAndDeletesItsOutput) {
  auto held = ShowAndHoldThePreparation();
  ASSERT_FALSE(HasFailure());
  const std::vector<DWORD> preparing = tb::ProcessesNamed(exe_);
  ASSERT_EQ(preparing.size(), 1u);
  HANDLE preparation = OpenProcess(SYNCHRONIZE, FALSE, preparing[0]);
  ASSERT_NE(preparation, nullptr);
  DWORD ended = WAIT_TIMEOUT;
  std::thread letTheReloadGoOn([&] {
    ended = WaitForSingleObject(preparation, 30000);
    WriteFileBytes(go_, "");  // also when it never ended: the test fails instead of hanging
  });
  tb::PressKey(held->Box(), 'E');
  letTheReloadGoOn.join();
  EXPECT_EQ(ended, WAIT_OBJECT_0) << "the preparation was ended before the reload's converter could go on";
  CloseHandle(preparation);
  EXPECT_NE(held->Lister().Caption().find(L"b.svg"), std::wstring::npos) << tb::Narrow(held->Lister().Caption());
  EXPECT_TRUE(WaitUntilGone(exe_.c_str()));
  EXPECT_EQ(OutputsOfOurs(), 0) << "neither the preparation's output nor the reload's is left";
}

// With the real converter: once the viewer sat idle, Space shows the next file from its
// preparation (the load's trace says so), and closing leaves nothing on either side of the bridge.
// The trace is on for the whole test: each finished preparation adds an entry of its own, the
// event the tests wait for.
class PreloadReal : public ::testing::Test {
 protected:
  // The real converter's bridge under a name of this test's own, so that its Windows process is
  // told apart from other programs' converters.
  void SetUp() override {
    drawings_ = ThreeDrawings();
    exe_ = L"own-" + std::to_wstring(GetCurrentProcessId()) + L"-rsvg-convert.exe";
    ASSERT_TRUE(CopyFileW((tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe").c_str(), (converters_.Path() + exe_).c_str(),
                          FALSE));
    trace_ = converters_.Path() + L"trace.txt";
    SetEnvironmentVariableW(L"PICTARA_TRACE", trace_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"PICTARA_TRACE", nullptr);
    tb::RemoveTree(drawings_);
  }
  // Settings with this test's converter and preparing on (or off).
  std::string Ini(bool preload = true) const {
    return "[Setup]\r\nRSVGPath=" + tb::Narrow(converters_.Path() + exe_) +
           "\r\nPreloadNeighbours=" + (preload ? "1" : "0") + "\r\n";
  }
  bool NoConverterOfOurs() const {
    return tb::ProcessesNamed(exe_).empty() && tb::LinuxProcessesMentioning(tb::UnixPathOf(drawings_)).empty();
  }
  // The number of finished preparations of `file` in the trace so far.
  size_t PreparationsOf(const std::wstring& file) const {
    return tb::Occurrences(tb::ReadFileBytes(trace_), "Pictara load: preparation of " + tb::Narrow(file) + "\n");
  }
  // For a count of rasters that is off: what each folder holds, and the trace so far.
  std::string Diag(const tb::PrivateTemp& temp) const {
    std::string all = "temporary folder: ";
    for (const std::wstring& f : tb::FilesIn(temp.Path())) all += tb::Narrow(f) + " ";
    all += "| drawings: ";
    for (const std::wstring& f : tb::FilesIn(drawings_)) all += tb::Narrow(f) + " ";
    all += "| converters: ";
    for (const std::wstring& f : tb::FilesIn(converters_.Path())) all += tb::Narrow(f) + " ";
    return all + "\n" + tb::ReadFileBytes(trace_);
  }
  // Pumps until every one of `files` has had a preparation finished.
  bool Prepared(std::initializer_list<std::wstring> files) const {
    return PumpUntil([&] {
      for (const std::wstring& file : files)
        if (PreparationsOf(file) == 0) return false;
      return true;
    });
  }
  // The trace `step` adds.
  std::string TracedLoad(const std::function<void()>& step) const {
    const size_t before = tb::ReadFileBytes(trace_).size();
    step();
    return tb::ReadFileBytes(trace_).substr(before);
  }
  std::wstring drawings_;
  tb::TempFolder converters_;
  std::wstring exe_, trace_;
};

TEST_F(PreloadReal, IdleThenSpaceShowsTheNextFileFromItsPreparation) {
  tb::PrivateTemp temp;
  tb::PluginCopy copy(Ini());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  {
    tb::ShownViewer shown(plugin, drawings_ + L"b.svg");
    ASSERT_TRUE(shown);
    // Both neighbours prepared: two rasters waiting.
    ASSERT_TRUE(Prepared({drawings_ + L"a.svg", drawings_ + L"c.svg"}));
    EXPECT_EQ(tb::OurTemporaryFiles(temp.Path()).size(), 2u) << Diag(temp);
    const std::string traced = TracedLoad([&] { tb::PressKey(shown.Box(), VK_SPACE); });
    EXPECT_NE(shown.Lister().Caption().find(L"c.svg"), std::wstring::npos) << tb::Narrow(shown.Lister().Caption());
    EXPECT_NE(traced.find("taken from its preparation"), std::string::npos) << traced;
    // The prepared raster was the load's: decoded and deleted. a.svg's, next after c.svg in a
    // folder of three, waits for the next step.
    EXPECT_EQ(tb::OurTemporaryFiles(temp.Path()).size(), 1u);
    // Start the next preparation (b.svg, back) and close while it may run.
    tb::PumpMessages(0);
  }
  EXPECT_TRUE(PumpUntil([&] { return NoConverterOfOurs(); }));
  EXPECT_TRUE(tb::OurTemporaryFiles(temp.Path()).empty());
}

// Two viewers at once, each in its own folder: each prepares and uses its own neighbours, and
// closing one leaves the other's preparations to it.
TEST_F(PreloadReal, TwoViewersPrepareEachTheirOwnNeighbours) {
  const std::wstring others = ThreeDrawings();
  tb::PrivateTemp temp;
  tb::PluginCopy copy(Ini());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  {
    tb::ShownViewer first(plugin, drawings_ + L"b.svg");
    ASSERT_TRUE(first);
    {
      tb::ShownViewer second(plugin, others + L"b.svg");
      ASSERT_TRUE(second);
      ASSERT_TRUE(Prepared({drawings_ + L"a.svg", drawings_ + L"c.svg", others + L"a.svg", others + L"c.svg"}));
      const std::string traced = TracedLoad([&] { tb::PressKey(second.Box(), VK_BACK); });
      EXPECT_NE(second.Lister().Caption().find(L"a.svg"), std::wstring::npos) << tb::Narrow(second.Lister().Caption());
      EXPECT_NE(traced.find("taken from its preparation"), std::string::npos) << traced;
    }
    // The second viewer's preparations went with it; the first one's are still there.
    const std::string traced = TracedLoad([&] { tb::PressKey(first.Box(), VK_SPACE); });
    EXPECT_NE(first.Lister().Caption().find(L"c.svg"), std::wstring::npos) << tb::Narrow(first.Lister().Caption());
    EXPECT_NE(traced.find("taken from its preparation"), std::string::npos) << traced;
  }
  EXPECT_TRUE(PumpUntil([&] {
    return NoConverterOfOurs() && tb::LinuxProcessesMentioning(tb::UnixPathOf(others)).empty();
  }));
  EXPECT_TRUE(tb::OurTemporaryFiles(temp.Path()).empty());
  tb::RemoveTree(others);
}

// With preparing off, a viewer that sat idle beside one that prepared both its neighbours has
// prepared nothing, and its step converts.
TEST_F(PreloadReal, WithPreparingOffNothingRunsBesideTheViewer) {
  const std::wstring others = ThreeDrawings();
  tb::PrivateTemp temp;
  tb::PluginCopy on(Ini(true)), off(Ini(false));
  tb::Plugin preparing(on.PluginPath()), quiet(off.PluginPath());
  ASSERT_TRUE(preparing.Loaded()) << preparing.Problem();
  ASSERT_TRUE(quiet.Loaded()) << quiet.Problem();
  {
    tb::ShownViewer idle(quiet, others + L"b.svg");
    ASSERT_TRUE(idle);
    tb::ShownViewer busy(preparing, drawings_ + L"b.svg");
    ASSERT_TRUE(busy);
    // The two viewers share the timer's turns and the idle time: by the time the busy one has
    // prepared both neighbours, the quiet one would have started at least one.
    ASSERT_TRUE(Prepared({drawings_ + L"a.svg", drawings_ + L"c.svg"}));
    EXPECT_EQ(PreparationsOf(others + L"a.svg") + PreparationsOf(others + L"c.svg"), 0u);
    EXPECT_TRUE(tb::LinuxProcessesMentioning(tb::UnixPathOf(others)).empty());
    EXPECT_EQ(tb::OurTemporaryFiles(temp.Path()).size(), 2u) << "the busy viewer's two rasters only" << Diag(temp);
    const std::string traced = TracedLoad([&] { tb::PressKey(idle.Box(), VK_SPACE); });
    EXPECT_NE(idle.Lister().Caption().find(L"c.svg"), std::wstring::npos) << tb::Narrow(idle.Lister().Caption());
    EXPECT_NE(traced.find("converter run"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("preparation"), std::string::npos) << traced;
  }
  EXPECT_TRUE(PumpUntil([&] { return NoConverterOfOurs(); }));
  EXPECT_TRUE(tb::OurTemporaryFiles(temp.Path()).empty());
  tb::RemoveTree(others);
}

// A copy over the prepared file keeps the source's last-write time; its change time tells.
TEST_F(PreloadReal, AFileCopiedOverAfterItsPreparationShowsItsNewContent) {
  tb::PrivateTemp temp;
  tb::PluginCopy copy(Ini());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, drawings_ + L"b.svg");
  ASSERT_TRUE(shown);
  ASSERT_TRUE(Prepared({drawings_ + L"a.svg", drawings_ + L"c.svg"}));
  ASSERT_EQ(tb::OurTemporaryFiles(temp.Path()).size(), 2u) << Diag(temp);
  ASSERT_TRUE(CopyFileW(tb::FixturePath("viewer/square100.svg").c_str(), (drawings_ + L"c.svg").c_str(), FALSE));
  const std::string traced = TracedLoad([&] { tb::PressKey(shown.Box(), VK_SPACE); });
  EXPECT_NE(shown.Lister().Caption().find(L"c.svg"), std::wstring::npos);
  EXPECT_EQ(traced.find("taken from its preparation"), std::string::npos) << traced;
  EXPECT_NE(traced.find("converter run"), std::string::npos) << traced;
  EXPECT_EQ(tb::OurTemporaryFiles(temp.Path()).size(), 1u) << "the stale raster is deleted, a.svg's stays\n"
                                                           << tb::ReadFileBytes(trace_);
}

// The host's own next file: a prepared one is used when the names match; another one is simply
// converted.
TEST_F(PreloadReal, TheHostsNextFileUsesAPreparationWhenTheNamesMatch) {
  tb::PrivateTemp temp;
  tb::PluginCopy copy(Ini());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, drawings_ + L"b.svg");
  ASSERT_TRUE(shown);
  ASSERT_TRUE(Prepared({drawings_ + L"a.svg", drawings_ + L"c.svg"}));
  const std::wstring prepared = drawings_ + L"a.svg";
  std::string traced = TracedLoad([&] {
    EXPECT_EQ(plugin.ListLoadNextW(shown.Lister().Handle(), shown.Viewer(), prepared.c_str(), 0), 0) << "shown";
  });
  EXPECT_NE(traced.find("taken from its preparation"), std::string::npos) << traced;
  const std::wstring other = tb::FixturePath("viewer/square100.svg");
  traced = TracedLoad([&] {
    EXPECT_EQ(plugin.ListLoadNextW(shown.Lister().Handle(), shown.Viewer(), other.c_str(), 0), 0) << "shown";
  });
  EXPECT_NE(traced.find("converter run"), std::string::npos) << traced;
  shown.Close();
  EXPECT_TRUE(PumpUntil([&] { return NoConverterOfOurs(); }));
  EXPECT_TRUE(tb::OurTemporaryFiles(temp.Path()).empty());
}

// Two files: a step either way reaches the other one, prepared once.
TEST_F(PreloadReal, InAFolderOfTwoBothDirectionsShareOnePreparation) {
  tb::RemoveTree(drawings_);
  drawings_ = tb::NewTempFolder(L"pictara-preload-two-");
  CopyFileW(tb::FixturePath("viewer/shapes.svg").c_str(), (drawings_ + L"a.svg").c_str(), FALSE);
  CopyFileW(tb::FixturePath("viewer/square100.svg").c_str(), (drawings_ + L"b.svg").c_str(), FALSE);
  tb::PrivateTemp temp;
  tb::PluginCopy copy(Ini());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, drawings_ + L"a.svg");
  ASSERT_TRUE(shown);
  ASSERT_TRUE(Prepared({drawings_ + L"b.svg"}));
  const std::string traced = TracedLoad([&] { tb::PressKey(shown.Box(), VK_BACK); });
  EXPECT_NE(shown.Lister().Caption().find(L"b.svg"), std::wstring::npos);
  EXPECT_NE(traced.find("taken from its preparation"), std::string::npos) << traced;
}

// A broken drawing next to the shown one: its preparation fails, and the step drops it without
// running the converter on it again.
TEST_F(PreloadReal, ABrokenNeighbourIsDroppedWithoutASecondConversion) {
  ASSERT_TRUE(CopyFileW(tb::FixturePath("viewer/broken.svg").c_str(), (drawings_ + L"c.svg").c_str(), FALSE));
  CopyFileW(tb::FixturePath("viewer/shapes.svg").c_str(), (drawings_ + L"d.svg").c_str(), FALSE);
  tb::PrivateTemp temp;
  tb::PluginCopy copy(Ini());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, drawings_ + L"b.svg");
  ASSERT_TRUE(shown);
  ASSERT_TRUE(Prepared({drawings_ + L"a.svg", drawings_ + L"c.svg"}));  // c.svg's failed
  const std::string traced = TracedLoad([&] { tb::PressKey(shown.Box(), VK_SPACE); });
  EXPECT_NE(shown.Lister().Caption().find(L"d.svg"), std::wstring::npos) << tb::Narrow(shown.Lister().Caption());
  // Two loads in the trace: c.svg failing without a converter of its own (at most the end of its
  // preparation waited for), d.svg converted: one converter started in all.
  EXPECT_EQ(tb::Occurrences(traced, "process start"), 1u) << traced;
  EXPECT_NE(traced.find("load " + tb::Narrow(drawings_) + "c.svg"), std::string::npos) << traced;
}

}  // namespace
}  // namespace pictara::testing_support

// The viewer's background slot with converters that the test controls: time limits, detail
// renders taking the slot from a preparation, and what is left behind.
#include "viewer/background_work.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"

namespace pictara {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A converter that runs until the test lets it end, or until it is terminated.
struct FakeProcess : TStartedProcess {
  explicit FakeProcess(bool* exited, int* terminations) : exited_(exited), terminations_(terminations) {}
  bool HasExited() override { return *exited_; }
  void SetPriority(TProcessPriority) override {}
  bool Terminate(uint32_t) override {
    ++*terminations_;
    return true;
  }
  bool* exited_;
  int* terminations_;
};

class BackgroundSlot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (fs::temp_directory_path() / ("pictara-slot-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  TBackgroundWork Work() {
    return TBackgroundWork(
        [this](const TConvertRequest& request) {
          starts.push_back(request.FileName);
          TConvertPlan plan;
          plan.Runs = true;
          plan.Output = dir_ + "out" + std::to_string(starts.size()) + ".png";
          // The converter has begun writing its output.
          WriteFileBytes(plan.Output, "partial");
          outputs.push_back(plan.Output);
          exited = false;
          return std::make_unique<TRunningConversion>(plan, std::make_unique<FakeProcess>(&exited, &terminations),
                                                      SystemConvertServices());
        },
        [this] { return now; });
  }
  bool TickNeighbours(TBackgroundWork& work, uint32_t limitMs) {
    return work.Tick({std::string("/d/c.svg"), std::string("/d/a.svg")}, TPreloadDirection::Forward,
                     [](const std::string& f) { return TPreparedKey{f}; },
                     [](const std::string& f) {
                       TConvertRequest r;
                       r.FileName = f;
                       return r;
                     },
                     limitMs);
  }
  TConvertRequest Detail() {
    TConvertRequest r;
    r.FileName = "/d/b.svg";
    r.Region = TConvertRegion{{800, 800}, {0, 0}, {400, 300}};
    return r;
  }

  std::string dir_;
  std::vector<std::string> starts, outputs;
  bool exited = false;
  int terminations = 0;
  std::chrono::steady_clock::time_point now{};
};

// A conversion that does not end in time is ended and its output deleted: a preparation counts as
// not prepared (not started again), a detail render or probe as timed out.
TEST_F(BackgroundSlot, AConversionPastItsTimeLimitIsEndedAndItsOutputDeleted) {
  TBackgroundWork work = Work();
  ASSERT_TRUE(TickNeighbours(work, 60000));
  ASSERT_EQ(starts, (std::vector<std::string>{"/d/c.svg"}));
  now += 59999ms;
  EXPECT_TRUE(TickNeighbours(work, 60000));
  EXPECT_EQ(terminations, 0);
  now += 1ms;
  work.Poll();
  EXPECT_FALSE(work.Running());
  EXPECT_EQ(terminations, 1);
  EXPECT_FALSE(FileExists(outputs[0]));
  TickNeighbours(work, 60000);
  EXPECT_EQ(starts, (std::vector<std::string>{"/d/c.svg", "/d/a.svg"})) << "on to the other neighbour, not again";

  ASSERT_TRUE(work.StartRender(TBackgroundKind::Detail, Detail(), 5000));
  EXPECT_EQ(terminations, 2) << "the preparation gave way";
  now += 5000ms;
  work.Poll();
  const std::optional<TFinishedRender> over = work.TakeFinishedRender();
  ASSERT_TRUE(over);
  EXPECT_EQ(over->Kind, TBackgroundKind::Detail);
  EXPECT_TRUE(over->TimedOut);
  EXPECT_TRUE(over->Output.empty());
  EXPECT_FALSE(FileExists(outputs[2]));
  EXPECT_FALSE(work.TakeFinishedRender()) << "once";
}

// A detail render takes the slot from a preparation, which starts again once the render is over;
// while the render runs, no preparation starts. (A render that finishes is the viewer tests'
// business, with the real converter.)
TEST_F(BackgroundSlot, ADetailRenderTakesTheSlotAndPreparingResumesAfterIt) {
  TBackgroundWork work = Work();
  TickNeighbours(work, 0);
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_TRUE(work.StartRender(TBackgroundKind::Detail, Detail(), 5000));
  EXPECT_EQ(terminations, 1);
  EXPECT_FALSE(FileExists(outputs[0])) << "the ended preparation's output";
  EXPECT_TRUE(work.RenderRunning());
  TickNeighbours(work, 0);
  EXPECT_EQ(starts.size(), 2u) << "nothing else starts beside the render";

  // A render ended as stale leaves no file, and preparing goes on.
  work.EndRender();
  std::optional<TFinishedRender> over = work.TakeFinishedRender();
  ASSERT_TRUE(over);
  EXPECT_TRUE(over->Ended);
  EXPECT_FALSE(FileExists(outputs[1]));
  TickNeighbours(work, 0);
  EXPECT_EQ(starts, (std::vector<std::string>{"/d/c.svg", "/d/b.svg", "/d/c.svg"})) << "the preparation again";

  // A probe cut short by a close is known as such, without a file.
  ASSERT_TRUE(work.StartRender(TBackgroundKind::Probe, Detail(), 5000));
  work.DiscardAll();
  over = work.TakeFinishedRender();
  ASSERT_TRUE(over) << "a probe cut short stays known as ended";
  EXPECT_EQ(over->Kind, TBackgroundKind::Probe);
  EXPECT_TRUE(over->Ended);
  for (const std::string& output : outputs) EXPECT_FALSE(FileExists(output)) << output;
}

}  // namespace
}  // namespace pictara

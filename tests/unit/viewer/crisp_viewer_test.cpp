// Crisp zoom in the viewer, against a fake window side with the real converter: when detail
// renders start, what arrives in the image box, what a zoom step drops, and a converter that
// rejects the window options.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "fake_view.h"
#include "platform/files.h"
#include "render/region_support.h"
#include "viewer/crisp_zoom.h"
#include "viewer/fm_svg.h"

namespace pictara {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CrispViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = TSettings{};
    Settings().PreloadNeighbours = false;
    ForgetRegionSupport();
    dir_ = (fs::temp_directory_path() / ("pictara-crisp-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(dir_);
    drawing_ = dir_ + "edge.svg";
    ASSERT_TRUE(WriteFileBytes(drawing_, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                                         "<path d=\"M0 0 L100 30 L100 100 Z\" fill=\"#203040\"/></svg>"));
  }
  void TearDown() override {
    Settings() = TSettings{};
    ForgetRegionSupport();
    fs::remove_all(dir_);
  }
  std::unique_ptr<TfmSVG> Open() {
    TViewerEnvironment env = test::FakeEnvironment(log_);
    env.StartConversion = [this](const TConvertRequest& request) {
      starts_.push_back(request);
      return StartConversion(request, Settings(), SystemConvertServices());
    };
    env.Now = [this] { return now_; };
    uintptr_t handle = 0;
    auto form = TfmSVG::CreateParented(env, drawing_, handle, false);
    EXPECT_NE(handle, 0u);
    return form;
  }
  // The view left alone: time passes beyond the settle time and the timer ticks until nothing
  // runs and nothing more is started.
  void LeaveAlone(TfmSVG& form) {
    now_ += 300ms;
    for (int i = 0; i < 20000; ++i) {
      const size_t before = starts_.size();
      form.BackgroundTick(0);
      if (!form.BackgroundRunning() && starts_.size() == before) return;
      ::usleep(1000);
    }
    ADD_FAILURE() << "the background work never came to rest";
  }
  static test::FakeImageBox& Box(TfmSVG& form) { return test::ViewOf(form).imageBox; }

  test::FakeViewLog log_;
  std::string dir_, drawing_;
  std::vector<TConvertRequest> starts_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(CrispViewer, TheViewAt800PercentArrivesAfterTheSettleTimeAndAZoomStepDropsIt) {
  auto form = Open();
  test::FakeImageBox& box = Box(*form);
  imagebox::TZoomImageBox& zoom = form->ImageBox()->Box();
  LeaveAlone(*form);
  EXPECT_TRUE(starts_.empty()) << "at 100 % nothing new happens";

  zoom.SetImageScale(800);
  form->BackgroundTick(0);
  EXPECT_TRUE(starts_.empty()) << "not before the view has been still";
  EXPECT_EQ(test::ViewOf(*form).tickDelay, std::optional<uint32_t>(kCrispSettleMs + 1)) << "woken at the settle time";
  LeaveAlone(*form);
  ASSERT_EQ(starts_.size(), 2u) << "the probe, then the render";
  EXPECT_EQ(starts_[0].Region, RegionProbeWindow());
  const std::optional<TDetailPlan> plan =
      PlanDetailRender({{100, 100}, form->ImageBox()->PictureDisplayRect(), zoom.ClientSize()});
  ASSERT_TRUE(plan);
  EXPECT_EQ(starts_[1].FileName, drawing_);
  EXPECT_EQ(starts_[1].Region, plan->Region);
  EXPECT_EQ(plan->Region.ScaledSize, (Size{800, 800}));
  ASSERT_TRUE(box.placement);
  EXPECT_EQ(*box.placement, plan->Placement);
  EXPECT_EQ(box.detail.Width(), plan->Region.Window.width);
  EXPECT_EQ(box.detail.Height(), plan->Region.Window.height);
  EXPECT_EQ(box.picture.Width(), 100) << "the loaded picture stays what copy and status use";

  // Still: nothing more is asked for.
  LeaveAlone(*form);
  EXPECT_EQ(starts_.size(), 2u);

  zoom.IncreaseImageScale(true);
  form->BackgroundTick(0);
  EXPECT_FALSE(box.placement) << "a zoom step away: the enlarged picture at once";
  LeaveAlone(*form);
  ASSERT_EQ(starts_.size(), 3u) << "no second probe; one render at the new scale";
  EXPECT_EQ(starts_[2].Region->ScaledSize, (Size{1000, 1000}));
  EXPECT_TRUE(box.placement);

  zoom.SetImageScale(100);
  LeaveAlone(*form);
  EXPECT_FALSE(box.placement);
  EXPECT_EQ(starts_.size(), 3u);
  EXPECT_EQ(test::ViewOf(*form).tickDelay, std::nullopt) << "nothing to do: no timer";
}

TEST_F(CrispViewer, NothingWithoutTheSettingOrWithAnotherConverter) {
  struct Case {
    const char* name;
    bool crisp;
    bool magick;
  } const kCases[] = {{"CrispZoom=0", false, false}, {"ImageMagick", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings().CrispZoom = c.crisp;
    Settings().UseImageMagick = c.magick;
    Settings().ImageMagickPath = "/usr/bin/convert";
    starts_.clear();
    auto form = Open();
    form->ImageBox()->Box().SetImageScale(800);
    LeaveAlone(*form);
    EXPECT_TRUE(starts_.empty());
    EXPECT_FALSE(Box(*form).placement);
    EXPECT_EQ(test::ViewOf(*form).tickDelay, std::nullopt) << "with nothing in the background, no timer";
  }
}

// An rsvg-convert too old for the window options: asked once, for the life of the library, and
// never given a detail render; the picture stays as loaded, without a message.
TEST_F(CrispViewer, AConverterThatRejectsTheWindowOptionsIsAskedOnce) {
  const std::string calls = dir_ + "calls";
  const std::string program = dir_ + "old-rsvg-convert";
  ASSERT_TRUE(WriteFileBytes(program, "#!/bin/sh\necho \"$*\" >> '" + calls +
                                          "'\ncase \"$*\" in *--left*) echo 'Unknown option --left' >&2; exit 1;; esac\n"
                                          "exec /usr/bin/rsvg-convert \"$@\"\n"));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  Settings().RSVGPath = program;
  for (int viewer = 0; viewer < 2; ++viewer) {
    SCOPED_TRACE(viewer);
    auto form = Open();
    form->ImageBox()->Box().SetImageScale(800);
    LeaveAlone(*form);
    form->ImageBox()->Box().SetImageScale(1600);
    LeaveAlone(*form);
    EXPECT_FALSE(Box(*form).placement);
    EXPECT_TRUE(log_.errorBoxes.empty());
    EXPECT_EQ(Box(*form).picture.Width(), 100);
  }
  const std::string log = ReadFileBytes(calls).value_or("");
  size_t windowCalls = 0;
  for (size_t at = log.find("--left"); at != std::string::npos; at = log.find("--left", at + 1)) ++windowCalls;
  EXPECT_EQ(windowCalls, 1u) << log;
  EXPECT_EQ(RegionSupportOf(program), TRegionSupport::Unsupported);
}

// A probe that runs out of its time (a machine too busy to start the converter in time) says
// nothing about the options: the question stays open and the next settle asks again; only a
// program that lets the probe run out again and again is given up.
TEST_F(CrispViewer, AProbeThatRunsOutOfTimeIsAskedAgain) {
  const std::string go = dir_ + "go";
  const std::string program = dir_ + "slow-rsvg-convert";
  // Hangs on the probe (its 4 x 4 page) until "go" exists.
  ASSERT_TRUE(WriteFileBytes(program, "#!/bin/sh\ncase \"$*\" in *--page-width=4*) while [ ! -e '" + go +
                                          "' ]; do sleep 0.02; done;; esac\nexec /usr/bin/rsvg-convert \"$@\"\n"));
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  Settings().RSVGPath = program;
  auto form = Open();
  form->ImageBox()->Box().SetImageScale(800);
  const auto probes = [&] {
    return std::count_if(starts_.begin(), starts_.end(),
                         [](const TConvertRequest& r) { return r.Region == RegionProbeWindow(); });
  };
  // The settle time passes and a probe runs; then its time runs out, it is ended, and the tick
  // that takes its end asks again at once.
  const auto probeRunsOut = [&] {
    now_ += 300ms;
    for (int i = 0; i < 20000 && !form->BackgroundRunning(); ++i) form->BackgroundTick(0);
    ASSERT_TRUE(form->BackgroundRunning()) << "a probe runs";
    now_ += std::chrono::milliseconds(kDetailTimeLimitMs + 1);
    form->BackgroundTick(0);
  };
  for (int timeOut = 1; timeOut < kRegionProbeTimeOuts; ++timeOut) {
    SCOPED_TRACE(timeOut);
    probeRunsOut();
    EXPECT_NE(RegionSupportOf(program), TRegionSupport::Unsupported);
    EXPECT_EQ(probes(), timeOut + 1) << "asked again";
  }
  // Quick again: the probe that runs now answers, and the render follows.
  ASSERT_TRUE(WriteFileBytes(go, ""));
  LeaveAlone(*form);
  EXPECT_EQ(RegionSupportOf(program), TRegionSupport::Supported);
  EXPECT_TRUE(Box(*form).placement);
  form.reset();

  // Another program that never answers the probe in time is given up after that many tries.
  const std::string hanging = dir_ + "hanging-rsvg-convert";
  ASSERT_TRUE(WriteFileBytes(hanging, "#!/bin/sh\ncase \"$*\" in *--page-width=4*) exec sleep 60;; esac\n"
                                      "exec /usr/bin/rsvg-convert \"$@\"\n"));
  ASSERT_EQ(::chmod(hanging.c_str(), 0755), 0);
  Settings().RSVGPath = hanging;
  starts_.clear();
  form = Open();
  form->ImageBox()->Box().SetImageScale(800);
  for (int timeOut = 0; timeOut < kRegionProbeTimeOuts; ++timeOut) probeRunsOut();
  EXPECT_EQ(probes(), kRegionProbeTimeOuts) << "not asked after the last";
  EXPECT_EQ(RegionSupportOf(hanging), TRegionSupport::Unsupported);
  LeaveAlone(*form);
  EXPECT_FALSE(Box(*form).placement);
}

}  // namespace
}  // namespace pictara

namespace pictara {
namespace {

// A ZIP-packed drawing is unpacked once for the renders of its parts, not for each, and the
// unpacked file goes with the viewer.
TEST_F(CrispViewer, APackedDrawingIsUnpackedOnceForItsRendersAndDeletedWithThePicture) {
  drawing_ = dir_ + "Packed.svgz";
  fs::copy_file(std::string(PICTARA_FIXTURES) + "/convert/Packed.svgz", drawing_);
  auto form = Open();
  imagebox::TZoomImageBox& zoom = form->ImageBox()->Box();
  zoom.SetImageScale(800);
  LeaveAlone(*form);
  zoom.IncreaseImageScale(true);
  LeaveAlone(*form);
  ASSERT_EQ(starts_.size(), 3u) << "the probe and two renders";
  const std::string unpacked = starts_[1].FileName;
  EXPECT_NE(unpacked, drawing_);
  EXPECT_EQ(starts_[2].FileName, unpacked);
  EXPECT_TRUE(FileExists(unpacked));
  EXPECT_TRUE(Box(*form).placement) << "rendered from it";
  form.reset();
  EXPECT_FALSE(FileExists(unpacked));
}

}  // namespace
}  // namespace pictara

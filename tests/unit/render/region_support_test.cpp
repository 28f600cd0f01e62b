/*
 * Checks the decision whether a converter program can render only a window of a drawing.
 * JudgeRegionProbe turns a probe's output into a verdict, and a store keyed by program path keeps
 * those verdicts. The RegionRender fixture runs the real ConvertSvg and compares a rendered window
 * with the whole drawing, pixel for pixel. The store is shared process-wide state, so its test
 * empties it at the start and at the end.
 */
#include "render/region_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/picture.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "render/convert.h"
#include "settings/settings.h"

namespace pictara {
namespace {

namespace fs = std::filesystem;

// Encodes a blank RGBA picture with 8 bits per channel; the probe cases below differ only in its
// width and height.
std::string Png(int32_t w, int32_t h) {
  PngImage png;
  png.Allocate(w, h, PngColorType::Rgba, 8);
  return *EncodePng(png);
}

TEST(RegionProbe, OnlyAPictureOfTheWindowsSizeMeansSupport) {
  struct Case {
    const char* name;
    std::optional<std::string> output;
    TRegionSupport verdict;
  } const kCases[] = {
      {"the window", Png(4, 4), TRegionSupport::Supported},
      {"the whole scaled drawing: options ignored", Png(8, 8), TRegionSupport::Unsupported},
      {"no output: options rejected", std::nullopt, TRegionSupport::Unsupported},
      {"not a picture", std::string("Unknown option --left"), TRegionSupport::Unsupported},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeRegionProbe(c.output), c.verdict);
  }
}

TEST(RegionProbe, AnswersAreKeptPerProgram) {
  // Emptied first so that verdicts left by other tests cannot answer for these paths.
  ForgetRegionSupport();
  SetRegionSupport("/a/rsvg-convert", TRegionSupport::Supported);
  SetRegionSupport("/b/rsvg-convert", TRegionSupport::Unsupported);
  EXPECT_EQ(RegionSupportOf("/a/rsvg-convert"), TRegionSupport::Supported);
  EXPECT_EQ(RegionSupportOf("/b/rsvg-convert"), TRegionSupport::Unsupported);
  EXPECT_EQ(RegionSupportOf("/c/rsvg-convert"), TRegionSupport::Unknown);
  // Unknown overwrites an earlier verdict like any other value.
  SetRegionSupport("/a/rsvg-convert", TRegionSupport::Unknown);
  EXPECT_EQ(RegionSupportOf("/a/rsvg-convert"), TRegionSupport::Unknown);
  ForgetRegionSupport();
}

// With the real rsvg-convert: the probe passes, and a window of a drawing with a diagonal edge and
// transparency is pixel for pixel the same part of the whole drawing rendered at that scale.
class RegionRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process id, so parallel runs of the suite do not share files.
    dir_ = (fs::temp_directory_path() / ("pictara-region-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::optional<PngImage> Render(const std::string& file, const std::optional<TConvertRegion>& region, Size box) {
    TConvertRequest request;
    request.FileName = file;
    request.Box = box;
    request.Region = region;
    const TConvertResult result = ConvertSvg(request, TSettings{}, SystemConvertServices());
    // An empty output name means the conversion failed. Otherwise the file is decoded and then
    // deleted, so nothing is left in the temporary folder.
    if (result.Output.empty()) return std::nullopt;
    std::optional<PngImage> png = DecodePngFile(result.Output);
    DeleteFileName(result.Output);
    return png;
  }
  std::string dir_;
};

TEST_F(RegionRender, TheProbePassesAndAWindowEqualsThatPartOfTheWhole) {
  const std::string probe = dir_ + "probe.svg";
  ASSERT_TRUE(WriteFileBytes(probe, RegionProbeDrawing()));
  const std::optional<PngImage> probed = Render(probe, RegionProbeWindow(), {});
  ASSERT_TRUE(probed);
  EXPECT_EQ(probed->width, 4);
  EXPECT_EQ(probed->height, 4);

  const std::string drawing = dir_ + "edge.svg";
  ASSERT_TRUE(WriteFileBytes(drawing,
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                             "<path d=\"M0 0 L100 30 L100 100 Z\" fill=\"#203040\" opacity=\"0.9\"/></svg>"));
  const std::optional<PngImage> whole = Render(drawing, std::nullopt, {800, 800});
  // The checks below read this as: the drawing scaled to 800×800, the window's corner at 300,50,
  // and a window size of 200×150.
  const TConvertRegion window{{800, 800}, {300, 50}, {200, 150}};
  const std::optional<PngImage> part = Render(drawing, window, {});
  ASSERT_TRUE(whole && part);
  ASSERT_EQ(part->width, 200);
  ASSERT_EQ(part->height, 150);
  int32_t differing = 0;
  for (int32_t y = 0; y < part->height; ++y)
    for (int32_t x = 0; x < part->width; ++x) {
      // Window pixel (x, y) maps to (x+300, y+50) of the whole drawing, so part(0,0) is compared
      // with whole(300,50); a difference in any channel counts.
      const Rgba a = part->PixelAt(x, y), b = whole->PixelAt(x + 300, y + 50);
      if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) ++differing;
    }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace pictara

// Crisp zoom under Wine with the real converter: zoomed in, the part in view is rendered again at
// the shown scale and painted instead of the enlarged picture. Every wait is for an event (a trace
// line when a render reaches the box, a converter gone, pixels on the screen), never for a time.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testbed/testbed.h"

namespace pictara::testing_support {
namespace {

namespace tb = pictara::testbed;

using tb::PumpUntil;

int Lum(uint32_t p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }

// The diagonal edge as one row of the screen shows it: how many pixels are neither black nor
// white, and where white begins after black (-1: no edge in the row).
struct EdgeRow {
  int greys = 0;
  int edge = -1;
};
EdgeRow ReadRow(const tb::Screenshot& shot, int y) {
  EdgeRow row;
  bool dark = false;
  for (int x = 0; x < shot.width; ++x) {
    const int l = Lum(shot.Pixel(x, y));
    if (l > 24 && l < 232) ++row.greys;
    if (l <= 127) dark = true;
    else if (dark && row.edge < 0) row.edge = x;
  }
  return row;
}

// Sharp as the converter draws the edge at the shown scale: at most two grey pixels across it in
// every row, and it moves on by one pixel (give or take one) from row to row. The enlarged
// picture shows runs of grey as wide as the zoom factor, or steps of that size.
testing::AssertionResult SharpEdge(const tb::Screenshot& shot, int fromRow, int toRow) {
  if (shot.width == 0) return testing::AssertionFailure() << "no screenshot";
  int previous = -1;
  for (int y = fromRow; y < toRow; ++y) {
    const EdgeRow row = ReadRow(shot, y);
    if (row.edge < 0) return testing::AssertionFailure() << "no edge in row " << y;
    if (row.greys > 2) return testing::AssertionFailure() << row.greys << " grey pixels in row " << y;
    if (previous >= 0 && (row.edge - previous < 0 || row.edge - previous > 2))
      return testing::AssertionFailure() << "the edge jumps from " << previous << " to " << row.edge << " at row " << y;
    previous = row.edge;
  }
  return testing::AssertionSuccess();
}

class CrispZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = temp_.Path() + L"trace.txt";
    SetEnvironmentVariableW(L"PICTARA_TRACE", trace_.c_str());
    // The stand-in between the plug-in and the real converter, under a name of this test's own.
    exe_ = L"own-" + std::to_wstring(GetCurrentProcessId()) + L"-window-convert.exe";
    ASSERT_TRUE(CopyFileW((tb::ProgramFolder() + L"converters\\window-convert.exe").c_str(),
                          (converters_.Path() + exe_).c_str(), FALSE));
    go_ = converters_.Path() + L"go";
    log_ = converters_.Path() + L"calls.txt";
  }
  void TearDown() override {
    tb::WriteFileBytes(go_, "");
    EXPECT_TRUE(PumpUntil([&] { return tb::ProcessesNamed(exe_).empty(); }));
    SetEnvironmentVariableW(L"PICTARA_TRACE", nullptr);
  }
  // Settings with the stand-in as rsvg-convert (its own options as the additional arguments).
  std::string Ini(const std::string& more, const std::string& standIn = "") const {
    return "[Setup]\r\nRSVGPath=" + tb::Narrow(converters_.Path() + exe_) + "\r\nRSVGAdditionalCmd=--bridge \"" +
           tb::Narrow(tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe") + "\" --log \"" + tb::Narrow(log_) + "\" " +
           standIn + "\r\n" + more;
  }
  // Detail renders that have reached the box so far.
  int Arrived() const { return static_cast<int>(tb::Occurrences(tb::ReadFileBytes(trace_), "load: detail render")); }
  bool ArrivedAtLeast(int n) const {
    return PumpUntil([&] { return Arrived() >= n; });
  }
  // Command lines the converter was given with the window options.
  int WindowCalls() const { return static_cast<int>(tb::Occurrences(tb::ReadFileBytes(log_), "--left")); }
  static void ZoomTo(HWND box, int steps) {
    for (int i = 0; i < steps; ++i) tb::PressKey(box, VK_ADD);
  }
  tb::PrivateTemp temp_;
  tb::TempFolder converters_;
  std::wstring exe_, go_, log_, trace_;
};

// 100 % to 800 % in keypad steps: once the view is still, the edge is drawn as sharp as the
// converter draws it at that scale, the status still tells of the loaded picture; then a pan past
// the render's margin at 1600 % shows the enlarged picture there at once and is sharp again after
// the next render.
TEST_F(CrispZoom, KeypadStepsGiveASharpEdgeAndAPanPastTheMarginIsSharpAgainAfterTheNextRender) {
  tb::PluginCopy copy(Ini("CrispZoom=1\r\n"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, tb::FixturePath("viewer/edge100.svg"));
  ASSERT_TRUE(shown);
  const HWND box = shown.Box();
  ZoomTo(box, 13);  // 800 %
  const tb::Screenshot enlarged = tb::CaptureWindow(box);
  ASSERT_TRUE(ArrivedAtLeast(1));
  const tb::Screenshot sharp = tb::CaptureWindow(box);
  const int mid = sharp.height / 2;
  EXPECT_FALSE(SharpEdge(enlarged, mid - 40, mid + 40)) << "before the render: the enlarged picture";
  EXPECT_TRUE(SharpEdge(sharp, mid - 40, mid + 40));
  EXPECT_EQ(WindowCalls(), 2) << "the probe and one render";

  ZoomTo(box, 4);  // 1600 %
  ASSERT_TRUE(ArrivedAtLeast(2));
  EXPECT_TRUE(SharpEdge(tb::CaptureWindow(box), mid - 40, mid + 40));
  // Down and right by 500 px (along the edge): the rows near the bottom leave what the render
  // covers.
  for (int i = 0; i < 10; ++i) {
    tb::PressKey(box, VK_DOWN);
    tb::PressKey(box, VK_RIGHT);
  }
  const tb::Screenshot panned = tb::CaptureWindow(box);
  const int low = panned.height - 120;
  EXPECT_FALSE(SharpEdge(panned, low, low + 60)) << "past the margin: the enlarged picture at once";
  EXPECT_GE(ReadRow(panned, low).edge, 0) << "no blank";
  EXPECT_GE(ReadRow(panned, low).greys, 8) << "a run of grey as wide as the zoom factor";
  ASSERT_TRUE(ArrivedAtLeast(3));
  EXPECT_TRUE(SharpEdge(tb::CaptureWindow(box), low, low + 60));
  EXPECT_EQ(WindowCalls(), 4);
}

// A zoom step while a render runs ends it and deletes its output; the render for the new scale
// follows. Closing during a render leaves no converter and no file.
TEST_F(CrispZoom, AZoomStepOrACloseWhileARenderRunsEndsItAndLeavesNoFile) {
  tb::PluginCopy copy(Ini("CrispZoom=1\r\n", "--hold-window \"" + tb::Narrow(go_) + "\""));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, tb::FixturePath("viewer/edge100.svg"));
  ASSERT_TRUE(shown);
  const HWND box = shown.Box();
  ZoomTo(box, 13);
  // The render is running once its output has been begun.
  ASSERT_TRUE(PumpUntil([&] { return WindowCalls() == 2 && tb::OurTemporaryFiles(temp_.Path()).size() == 1; }));
  const std::vector<std::wstring> stale = tb::OurTemporaryFiles(temp_.Path());
  tb::PressKey(box, VK_ADD);
  // The render for the new scale has begun its output, and the stale one's is gone.
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<std::wstring> files = tb::OurTemporaryFiles(temp_.Path());
    return WindowCalls() == 3 && files.size() == 1 && files != stale;
  })) << tb::ReadFileBytes(log_);
  EXPECT_EQ(Arrived(), 0);

  shown.Close();
  EXPECT_TRUE(PumpUntil([&] { return tb::ProcessesNamed(exe_).empty(); }));
  EXPECT_TRUE(tb::OurTemporaryFiles(temp_.Path()).empty());
}

// An rsvg-convert that rejects the window options: no message, the picture as loaded, and it is
// not asked again, not even by the next viewer.
TEST_F(CrispZoom, AConverterThatRejectsTheWindowOptionsIsAskedOnceAndNothingShows) {
  tb::PluginCopy copy(Ini("CrispZoom=1\r\n", "--reject-window"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::MessageBoxWatcher boxes;
  for (int viewer = 0; viewer < 2; ++viewer) {
    SCOPED_TRACE(viewer);
    tb::ShownViewer shown(plugin, tb::FixturePath("viewer/edge100.svg"));
    ASSERT_TRUE(shown);
    const std::wstring status = shown.Lister().Caption();
    ZoomTo(shown.Box(), 13);
    // The probe's verdict is traced once, by the first viewer.
    ASSERT_TRUE(PumpUntil([&] { return tb::ReadFileBytes(trace_).find("probe: not supported") != std::string::npos; }));
    // The deferred smooth paint comes and stays: the enlarged picture, resampled.
    const tb::Screenshot smooth =
        tb::WaitForPixels(shown.Box(), [](const tb::Screenshot& s) { return ReadRow(s, s.height / 2).greys > 2; });
    EXPECT_GT(ReadRow(smooth, smooth.height / 2).greys, 2);
    EXPECT_EQ(shown.Lister().Caption(), status);
  }
  EXPECT_EQ(WindowCalls(), 1);
  EXPECT_EQ(Arrived(), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

// CrispZoom=0: zoomed in, only the loaded picture is ever painted; the converter runs once.
TEST_F(CrispZoom, SwitchedOffNothingIsRenderedAgain) {
  tb::PluginCopy copy(Ini("CrispZoom=0\r\n"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, tb::FixturePath("viewer/edge100.svg"));
  ASSERT_TRUE(shown);
  ZoomTo(shown.Box(), 13);
  const tb::Screenshot smooth =
      tb::WaitForPixels(shown.Box(), [](const tb::Screenshot& s) { return ReadRow(s, s.height / 2).greys > 8; });
  EXPECT_GT(ReadRow(smooth, smooth.height / 2).greys, 8) << "the resampled enlargement";
  tb::PumpMessages(0);
  EXPECT_EQ(WindowCalls(), 0);
  EXPECT_EQ(tb::ReadFileBytes(log_).find("\n"), tb::ReadFileBytes(log_).rfind("\n")) << "one conversion, the load";
}

// A transparent drawing over the chessboard at 800 %: under the render's transparent pixels the
// same tile shows, lined up with the tile beneath the enlarged picture; the opaque part is black.
TEST_F(CrispZoom, ATransparentDrawingKeepsTheChessboardBeneathTheRender) {
  tb::PluginCopy copy(Ini("CrispZoom=1\r\nBackgroundImage=1\r\n"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, tb::FixturePath("viewer/edge_transparent100.svg"));
  ASSERT_TRUE(shown);
  const HWND box = shown.Box();
  ZoomTo(box, 13);
  const tb::Screenshot before = tb::CaptureWindow(box);
  ASSERT_TRUE(ArrivedAtLeast(1));
  const tb::Screenshot after = tb::CaptureWindow(box);
  ASSERT_EQ(before.width, after.width);
  const int mid = after.height / 2;
  const EdgeRow row = ReadRow(after, mid);
  ASSERT_GT(row.edge, 40);
  int tileDiffers = 0, blackDiffers = 0;
  for (int y = mid - 30; y < mid + 30; ++y) {
    const int edge = ReadRow(after, y).edge;
    // Well above the edge (transparent) and well below it (black).
    for (int x = edge + 20; x < std::min(after.width, edge + 200); ++x)
      if (after.Pixel(x, y) != before.Pixel(x, y)) ++tileDiffers;
    for (int x = std::max(0, edge - 200); x < edge - 20; ++x)
      if (after.Pixel(x, y) != tb::Rgb(0, 0, 0)) ++blackDiffers;
  }
  EXPECT_EQ(tileDiffers, 0);
  EXPECT_EQ(blackDiffers, 0);
}

}  // namespace
}  // namespace pictara::testing_support

// Timing program for crisp zoom, under Wine with the real converter (run on request: label
// "bench"). Prints, beside their references measured in the same run:
//   - the diagonal edge of a 100 x 100 drawing at 800 % and 1600 %: grey pixels across it and its
//     step from row to row, on screen after the detail render, on screen before it (the enlarged
//     picture), and rendered by rsvg-convert alone for the same window at that scale; and the
//     largest difference of any pixel between the screen and that direct render;
//   - from the end of the settle time to the sharp view on screen, beside the converter alone
//     rendering that window;
//   - a drawing with group opacity loaded at 1000 px and zoomed to 1600 % (16000 px): the scale
//     of the render asked for (at most the cap) and the edge on screen against the enlarged
//     picture;
//   - a key press (a pan step) to its paint, while detail renders come and go, with and without
//     CrispZoom.
// Asserts only that things worked, never on time. BENCH_ROUNDS sets the number of rounds.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "testbed/testbed.h"
#include "timing.h"
#include "viewer/crisp_zoom.h"

namespace tb = pictara::testbed;

namespace {

using tb::Median;
using tb::Quantile;

// Finer than the tests' pumping: the time to the sharp view is read from it.
bool PumpUntil(const std::function<bool()>& done) { return tb::PumpUntil(done, 5); }

int Lum(uint32_t p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }

// A picture as rows of 0x00RRGGBB, from the screen or from a PNG file.
struct Pixels {
  int width = 0, height = 0;
  std::function<uint32_t(int, int)> at;
};
Pixels FromShot(const tb::Screenshot& s) {
  return {s.width, s.height, [&s](int x, int y) { return s.Pixel(x, y); }};
}

struct EdgeFigures {
  double greys = 0;     // median grey pixels across the edge per row
  double maxGreys = 0;  // most in any row
  int maxStep = 0;      // largest move of the edge from one row to the next
  int rows = 0;         // rows with an edge
};
// Rows [from, to) of the area [x0, x0 + width).
EdgeFigures MeasureEdge(const Pixels& p, int x0, int width, int from, int to) {
  EdgeFigures f;
  std::vector<double> greys;
  int previous = -1;
  for (int y = from; y < to; ++y) {
    // Grey: clearly between the row's darkest and lightest pixel (a drawing with opacity is not
    // black on white).
    int lo = 255, hi = 0;
    for (int x = x0; x < x0 + width; ++x) {
      lo = std::min(lo, Lum(p.at(x, y)));
      hi = std::max(hi, Lum(p.at(x, y)));
    }
    int g = 0, edge = -1;
    bool dark = false;
    for (int x = x0; x < x0 + width; ++x) {
      const int l = Lum(p.at(x, y));
      if (l > lo + 16 && l < hi - 16) ++g;
      if (l <= (lo + hi) / 2) dark = true;
      else if (dark && edge < 0) edge = x - x0;
    }
    if (edge < 0) continue;
    ++f.rows;
    greys.push_back(g);
    f.maxGreys = std::max<double>(f.maxGreys, g);
    if (previous >= 0) f.maxStep = std::max(f.maxStep, std::abs(edge - previous));
    previous = edge;
  }
  f.greys = Median(greys);
  return f;
}

double RunProgram(const std::wstring& exe, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const double start = tb::NowMs();
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  const double elapsed = tb::NowMs() - start;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code == 0 ? elapsed : -1;
}

class CrispBench : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = out_.Path() + L"trace.txt";
    SetEnvironmentVariableW(L"PICTARA_TRACE", trace_.c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"PICTARA_TRACE", nullptr); }
  std::string Ini(const std::string& more) const {
    return "[Setup]\r\nRSVGPath=" + tb::Narrow(converter_) + "\r\n" + more;
  }
  int Arrived() const { return static_cast<int>(tb::Occurrences(tb::ReadFileBytes(trace_), "load: detail render")); }
  // The view of the box as the viewer plans its render.
  static pictara::TDetailView ViewOf(HWND box, pictara::Size raster, pictara::Size displayed) {
    RECT rc;
    GetClientRect(box, &rc);
    const int sx = GetScrollPos(box, SB_HORZ), sy = GetScrollPos(box, SB_VERT);
    const int dx = displayed.width < rc.right ? (rc.right - displayed.width) / 2 : 0;
    const int dy = displayed.height < rc.bottom ? (rc.bottom - displayed.height) / 2 : 0;
    return {raster, pictara::Rect::FromBounds(dx - sx, dy - sy, displayed.width, displayed.height),
            {rc.right, rc.bottom}};
  }
  // rsvg-convert alone rendering the window of `plan` of the drawing: its pixels and its time.
  std::optional<pictara::PngImage> RenderDirectly(const std::wstring& drawing, const pictara::TDetailPlan& plan,
                                                 double* ms) {
    const std::wstring png = out_.Path() + L"direct.png";
    DeleteFileW(png.c_str());
    const pictara::TConvertRegion& r = plan.Region;
    const std::wstring args = L"\"" + drawing + L"\" -w " + std::to_wstring(r.ScaledSize.width) + L" -h " +
                              std::to_wstring(r.ScaledSize.height) + L" --left=" + std::to_wstring(-r.Origin.x) +
                              L" --top=" + std::to_wstring(-r.Origin.y) + L" --page-width=" +
                              std::to_wstring(r.Window.width) + L" --page-height=" +
                              std::to_wstring(r.Window.height) + L" -o \"" + png + L"\"";
    *ms = RunProgram(converter_, args);
    return pictara::DecodePngFile(tb::Narrow(png));
  }
  static void Steps(HWND box, UINT key, int n) {
    for (int i = 0; i < n; ++i) tb::PressKey(box, key);
  }

  tb::TempFolder out_;
  std::wstring trace_;
  const std::wstring converter_ = tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe";
};

TEST_F(CrispBench, SharpnessAndTheTimeToTheSharpView) {
  tb::PluginCopy copy(Ini("CrispZoom=1\r\n"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  const std::wstring drawing = tb::FixturePath("viewer/edge100.svg");
  struct Zoom {
    const char* name;
    int steps;
    int scale;
  } const kZooms[] = {{"800 %", 13, 800}, {"1600 %", 17, 1600}};
  const int kRounds = tb::BenchRounds(9);
  std::printf("%-8s %-34s %8s %8s %8s %6s\n", "zoom", "edge (rows 40 around the middle)", "grey med", "grey max",
              "max step", "rows");
  for (const Zoom& z : kZooms) {
    std::vector<double> toSharp, alone, beyond;
    for (int round = 0; round <= kRounds; ++round) {  // round 0 warms up (and asks the probe)
      tb::ShownViewer shown(plugin, drawing);
      ASSERT_TRUE(shown);
      const HWND box = shown.Box();
      const int before = Arrived();
      Steps(box, VK_ADD, z.steps);
      const double lastKey = tb::NowMs();
      const tb::Screenshot enlarged = tb::CaptureWindow(box);
      // The sharp view is there when the screen shows the render (polled as it stands).
      double sharpAt = -1;
      ASSERT_TRUE(PumpUntil([&] {
        if (Arrived() <= before) return false;
        UpdateWindow(box);  // the box invalidated itself when the render arrived: its paint
        sharpAt = tb::NowMs();
        return true;
      }));
      const tb::Screenshot sharp = tb::CaptureWindow(box, false);
      const pictara::Size displayed{z.scale, z.scale};
      const pictara::TDetailView view = ViewOf(box, {100, 100}, displayed);
      const std::optional<pictara::TDetailPlan> plan = pictara::PlanDetailRender(view);
      ASSERT_TRUE(plan);
      double directMs = 0;
      const std::optional<pictara::PngImage> direct = RenderDirectly(drawing, *plan, &directMs);
      ASSERT_TRUE(direct);
      if (round > 0) {
        toSharp.push_back(sharpAt - lastKey - pictara::kCrispSettleMs);
        alone.push_back(directMs);
        // The same round's pair: a machine that gets busier or quieter moves both alike.
        beyond.push_back(toSharp.back() - directMs);
      }
      if (round != 1) continue;
      // Screen rows against the direct render's rows: the window starts at the placement's area.
      const int mid = sharp.height / 2;
      const pictara::Rect area = plan->Placement.area;
      const int ox = view.display.left + area.left, oy = view.display.top + area.top;
      Pixels directPixels{direct->width, direct->height, [&](int x, int y) {
                            const pictara::Rgba c = direct->PixelAt(x - ox, y - oy);
                            return tb::Rgb(c.r, c.g, c.b);
                          }};
      const int x0 = std::max(0, ox), width = std::min(sharp.width, ox + direct->width) - x0;
      const EdgeFigures onScreen = MeasureEdge(FromShot(sharp), x0, width, mid - 20, mid + 20);
      const EdgeFigures beforeRender = MeasureEdge(FromShot(enlarged), x0, width, mid - 20, mid + 20);
      const EdgeFigures reference = MeasureEdge(directPixels, x0, width, mid - 20, mid + 20);
      int maxDiff = 0;
      for (int y = mid - 20; y < mid + 20; ++y)
        for (int x = x0; x < x0 + width; ++x) {
          const uint32_t a = sharp.Pixel(x, y), b = directPixels.at(x, y);
          for (int shift : {0, 8, 16})
            maxDiff = std::max(maxDiff, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
        }
      for (const auto& [label, f] : {std::pair{"after the detail render", onScreen},
                                     std::pair{"before it (enlarged picture)", beforeRender},
                                     std::pair{"rsvg-convert alone, same window", reference}})
        std::printf("%-8s %-34s %8.1f %8.0f %8d %6d\n", z.name, label, f.greys, f.maxGreys, f.maxStep, f.rows);
      std::printf("%-8s largest difference of a channel, screen against the direct render: %d\n", z.name, maxDiff);
      // Where the time of this round's render went, as the plug-in traced it.
      const std::string trace = tb::ReadFileBytes(trace_);
      const size_t last = trace.rfind("Pictara load: detail render");
      if (last != std::string::npos) std::printf("%s", trace.substr(last).c_str());
      EXPECT_LE(onScreen.maxGreys, reference.maxGreys + 1);
    }
    std::printf("%-8s settle end to sharp view: median %.0f ms (quartiles %.0f-%.0f); converter alone on that "
                "window: median %.0f ms (%.0f-%.0f); beyond the converter alone, per round: median %.0f ms "
                "(%.0f-%.0f)\n",
                z.name, Median(toSharp), Quantile(toSharp, 0.25), Quantile(toSharp, 0.75), Median(alone),
                Quantile(alone, 0.25), Quantile(alone, 0.75), Median(beyond), Quantile(beyond, 0.25),
                Quantile(beyond, 0.75));
  }
}

TEST_F(CrispBench, GroupOpacityAt1600PercentStaysWithinTheCap) {
  const std::wstring log = out_.Path() + L"calls.txt";
  tb::TempFolder converters;
  const std::wstring standIn = converters.Path() + L"window-convert.exe";
  ASSERT_TRUE(CopyFileW((tb::ProgramFolder() + L"converters\\window-convert.exe").c_str(), standIn.c_str(), FALSE));
  tb::PluginCopy copy("[Setup]\r\nRSVGPath=" + tb::Narrow(standIn) + "\r\nRSVGAdditionalCmd=--bridge \"" +
                      tb::Narrow(converter_) + "\" --log \"" + tb::Narrow(log) + "\"\r\nOpenWidth=1000\r\nOpenHeight=1000\r\n" +
                      "CrispZoom=1\r\n");
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, tb::FixturePath("viewer/opacity_edge1000.svg"));
  ASSERT_TRUE(shown);
  const HWND box = shown.Box();
  Steps(box, VK_ADD, 30);  // as far as the steps go: 1600 %
  const tb::Screenshot enlarged = tb::CaptureWindow(box);
  ASSERT_TRUE(PumpUntil([&] { return Arrived() >= 1; }));
  const tb::Screenshot sharp = tb::CaptureWindow(box, false);
  const std::string calls = tb::ReadFileBytes(log);
  std::printf("converter command lines:\n%s", calls.c_str());
  EXPECT_EQ(calls.find("-w 16000"), std::string::npos) << "no render above the cap";
  EXPECT_NE(calls.find("-w 8192 -h 8192"), std::string::npos);
  const int mid = sharp.height / 2;
  const EdgeFigures after = MeasureEdge(FromShot(sharp), 0, sharp.width, mid - 20, mid + 20);
  const EdgeFigures before = MeasureEdge(FromShot(enlarged), 0, enlarged.width, mid - 20, mid + 20);
  std::printf("group opacity at 1600 %%: grey pixels across the edge per row: %.1f (max %.0f) after the render, "
              "%.1f (max %.0f) enlarged; largest step %d against %d\n",
              after.greys, after.maxGreys, before.greys, before.maxGreys, after.maxStep, before.maxStep);
  EXPECT_LT(after.greys, before.greys);
}

TEST_F(CrispBench, KeyPressToPaintWithAndWithoutCrispZoom) {
  const int kPresses = tb::BenchRounds(9) * 6;
  for (const char* setting : {"CrispZoom=0", "CrispZoom=1"}) {
    tb::PluginCopy copy(Ini(std::string(setting) + "\r\nOpenWidth=1000\r\nOpenHeight=1000\r\n"));
    tb::Plugin plugin(copy.PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
    tb::ShownViewer shown(plugin, tb::FixturePath("viewer/opacity_edge1000.svg"));
    ASSERT_TRUE(shown);
    const HWND box = shown.Box();
    Steps(box, VK_ADD, 12);
    std::vector<double> delays;
    const int arrivedBefore = Arrived();
    for (int i = 0; i < kPresses; ++i) {
      // A pan step, painted; then the viewer's own messages for a while (a render may start,
      // run or arrive meanwhile).
      const double start = tb::NowMs();
      tb::PressKey(box, (i / 8) % 2 ? VK_LEFT : VK_RIGHT);
      UpdateWindow(box);
      delays.push_back(tb::NowMs() - start);
      const double until = tb::NowMs() + (i % 3 == 0 ? 300 : 60);
      while (tb::NowMs() < until) tb::PumpMessages(5);
    }
    std::printf("%s: key press to paint, median %.1f ms (quartiles %.1f-%.1f, max %.1f); detail renders shown "
                "meanwhile: %d\n",
                setting, Median(delays), Quantile(delays, 0.25), Quantile(delays, 0.75), Quantile(delays, 1.0),
                Arrived() - arrivedBefore);
  }
}

}  // namespace

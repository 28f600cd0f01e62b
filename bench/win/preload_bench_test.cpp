// Timing program: stepping through a folder with the neighbours prepared in the background.
//  - Space after the viewer sat idle (its neighbours prepared): from the key press to the new
//    picture painted, beside the converter alone producing the same raster and beside Space in a
//    viewer with preparing off, round by round in one run;
//  - a zoom step's key press to its paint while a preparation runs beside the viewer, against the
//    same in a viewer with nothing running beside it.
// Every wait is for an event (a preparation's trace entry, a converter gone). Asserts only that
// the steps worked, never on time. BENCH_ROUNDS sets the number of rounds.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testbed/testbed.h"
#include "timing.h"
#include "viewer/viewer_form_win.h"

namespace tb = pictara::testbed;

namespace {

double Now() { return tb::NowMs(); }

BOOL CALLBACK CollectWindow(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

// The raster's size from the status line ("W x H ...").
bool RasterSize(HWND viewer, int& w, int& h) {
  std::vector<HWND> all;
  EnumChildWindows(viewer, &CollectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND c : all) {
    if (tb::ClassOf(c) != L"PictaraPanel" || GetDlgCtrlID(c) != pictara::idPanInfo) continue;
    return swscanf(tb::TextOf(c).c_str(), L"%d x %d", &w, &h) == 2;
  }
  return false;
}

bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 6000; ++i) {
    if (done()) return true;
    tb::PumpMessages(10);
  }
  return done();
}

// A key press and the paint it causes, in milliseconds.
double PressAndPaint(HWND viewer, HWND box, UINT key) {
  const double start = Now();
  tb::PressKey(box, key);
  RedrawWindow(viewer, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return Now() - start;
}

// Adds the phases of the load entries in `traced` ("  name: 1.23 ms" lines) to `phases`.
void AddPhases(const std::string& traced, std::map<std::string, std::vector<double>>& phases,
               std::vector<std::string>& order) {
  std::istringstream in(traced);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.rfind(':');
    if (line.rfind("  ", 0) != 0 || colon == std::string::npos) continue;
    const std::string name = line.substr(2, colon - 2);
    if (!phases.count(name)) order.push_back(name);
    phases[name].push_back(std::atof(line.c_str() + colon + 1));
  }
}

std::string Figures(const std::vector<double>& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%8.1f [%6.1f %6.1f]", tb::Median(v), tb::Quantile(v, 0.25), tb::Quantile(v, 0.75));
  return text;
}

TEST(PreloadBench, SpaceAfterIdleAgainstTheConversion) {
  tb::TempFolder converters;
  const std::wstring exe = L"bench-" + std::to_wstring(GetCurrentProcessId()) + L"-rsvg-convert.exe";
  const std::wstring converter = converters.Path() + exe;
  ASSERT_TRUE(CopyFileW((tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe").c_str(), converter.c_str(), FALSE));
  const std::wstring trace = converters.Path() + L"trace.txt";
  SetEnvironmentVariableW(L"PICTARA_TRACE", trace.c_str());
  const std::string ini = "[Setup]\r\nRSVGPath=" + tb::Narrow(converter) + "\r\nPreloadNeighbours=";
  tb::PluginCopy onCopy(ini + "1\r\n"), offCopy(ini + "0\r\n");
  tb::Plugin on(onCopy.PluginPath()), off(offCopy.PluginPath());
  ASSERT_TRUE(on.Loaded()) << on.Problem();
  ASSERT_TRUE(off.Loaded()) << off.Problem();
  const auto convertersGone = [&] { return tb::ProcessesNamed(exe).empty(); };

  const int kRounds = tb::BenchRounds(12);
  std::printf("%d rounds each; milliseconds, median [middle half]; load of the machine: see `uptime`\n", kRounds);
  for (const char* fixture : {"convert/typical800x600.svg", "viewer/filters800x600.svg"}) {
    SCOPED_TRACE(fixture);
    // A folder of copies: every step forward finds the next one prepared; the other viewer walks a
    // folder of its own, so that neither finds the other's files.
    tb::TempFolder preparedFolder, plainFolder;
    constexpr int kFiles = 6;
    auto nameOf = [](const std::wstring& folder, int i) { return folder + L"d" + std::to_wstring(i) + L".svg"; };
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_TRUE(CopyFileW(tb::FixturePath(fixture).c_str(), nameOf(preparedFolder.Path(), i).c_str(), FALSE));
      ASSERT_TRUE(CopyFileW(tb::FixturePath(fixture).c_str(), nameOf(plainFolder.Path(), i).c_str(), FALSE));
    }
    // Finished preparations of `file` traced after the trace's first `from` bytes.
    const auto preparations = [&](const std::wstring& file, size_t from) {
      const std::string traced = tb::ReadFileBytes(trace);
      return tb::Occurrences(traced.substr(std::min(from, traced.size())),
                         "Pictara load: preparation of " + tb::Narrow(file) + "\n");
    };
    tb::ShownViewer prepared(on, nameOf(preparedFolder.Path(), 0));
    tb::ShownViewer plain(off, nameOf(plainFolder.Path(), 0));
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(plain);
    int w = 0, h = 0;
    ASSERT_TRUE(RasterSize(plain.Viewer(), w, h));
    const std::wstring png = converters.Path() + L"alone.png";
    const std::wstring arguments = L"\"" + tb::FixturePath(fixture) + L"\" -w " + std::to_wstring(w) + L" -h " +
                                   std::to_wstring(h) + L" -a -o \"" + png + L"\"";

    std::map<std::string, std::vector<double>> phases;
    std::vector<std::string> order;
    std::vector<double> fromPreparation, withoutPreparing, alone, ratio, offRatio, keyBusy, keyIdle;
    int taken = 0;
    const auto neighboursPrepared = [&](int at, size_t from) {
      return preparations(nameOf(preparedFolder.Path(), (at + 1) % kFiles), from) > 0 &&
             preparations(nameOf(preparedFolder.Path(), (at + kFiles - 1) % kFiles), from) > 0 && convertersGone();
    };
    // Idle until both neighbours of the first file are prepared and nothing runs beside the viewer.
    ASSERT_TRUE(PumpUntil([&] { return neighboursPrepared(0, 0); }));
    for (int round = 0, at = 0; round <= kRounds; ++round) {
      const int next = (at + 1) % kFiles;
      const size_t tracedBefore = tb::ReadFileBytes(trace).size();
      const double fromPreparationMs = PressAndPaint(prepared.Viewer(), prepared.Box(), VK_SPACE);
      const size_t tracedAfter = tb::ReadFileBytes(trace).size();
      const std::string traced = tb::ReadFileBytes(trace).substr(tracedBefore);
      ASSERT_NE(prepared.Lister().Caption().find(L"d" + std::to_wstring(next) + L".svg"), std::wstring::npos);
      if (traced.find("taken from its preparation") != std::string::npos) ++taken;
      if (round > 0) AddPhases(traced, phases, order);
      at = next;

      // A zoom step's key to its paint while a preparation of the new neighbours runs, then as
      // many in the same viewer once nothing runs beside it.
      PumpUntil([&] { return !convertersGone() || neighboursPrepared(at, tracedAfter); });
      int presses = 0;
      for (; presses < 6 && !convertersGone(); ++presses) {
        const double ms = PressAndPaint(prepared.Viewer(), prepared.Box(), presses % 2 ? VK_SUBTRACT : VK_ADD);
        if (!convertersGone() && round > 0) keyBusy.push_back(ms);
      }
      if (presses % 2) PressAndPaint(prepared.Viewer(), prepared.Box(), VK_SUBTRACT);
      // The preparations of the new neighbours finish before the references run.
      ASSERT_TRUE(PumpUntil([&] { return neighboursPrepared(at, tracedAfter); }));
      for (int press = 0; press < presses + (presses % 2); ++press) {
        const double ms = PressAndPaint(prepared.Viewer(), prepared.Box(), press % 2 ? VK_SUBTRACT : VK_ADD);
        if (round > 0) keyIdle.push_back(ms);
      }
      const double offMs = PressAndPaint(plain.Viewer(), plain.Box(), VK_SPACE);
      const double aloneMs = tb::RunHidden(converter, arguments);
      ASSERT_GE(aloneMs, 0);
      DeleteFileW(png.c_str());
      if (round == 0) continue;  // warm-up
      fromPreparation.push_back(fromPreparationMs);
      withoutPreparing.push_back(offMs);
      alone.push_back(aloneMs);
      ratio.push_back(100.0 * fromPreparationMs / aloneMs);
      offRatio.push_back(100.0 * offMs / aloneMs);
    }
    EXPECT_EQ(taken, kRounds + 1) << "every step was shown from its preparation";
    std::printf("\n%s (%d x %d)\n", fixture, w, h);
    std::printf("  converter alone (CreateProcessW)        %s\n", Figures(alone).c_str());
    std::printf("  Space, prepared, to painted             %s   = %s %% of the converter alone\n",
                Figures(fromPreparation).c_str(), Figures(ratio).c_str());
    for (const std::string& name : order)
      std::printf("    %-36s %8.2f\n", name.c_str(), tb::Median(phases[name]));
    std::printf("  Space, PreloadNeighbours=0, to painted  %s   = %s %% of the converter alone\n",
                Figures(withoutPreparing).c_str(), Figures(offRatio).c_str());
    std::printf("  zoom key to paint, preparation running  %s   (%zu presses)\n", Figures(keyBusy).c_str(),
                keyBusy.size());
    std::printf("  zoom key to paint, nothing running      %s   (%zu presses)\n", Figures(keyIdle).c_str(),
                keyIdle.size());
    prepared.Close();
    plain.Close();
    ASSERT_TRUE(PumpUntil(convertersGone));
  }
  SetEnvironmentVariableW(L"PICTARA_TRACE", nullptr);
}

}  // namespace

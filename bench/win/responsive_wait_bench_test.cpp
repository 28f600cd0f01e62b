// Timing program: how the host's window thread answers while the plug-in waits for a slow
// converter. During a conversion of ten seconds another thread sends the Lister window a message
// every 50 ms and times each answer; then Esc (a real key press) is timed from the press to the
// return of ListLoadW, round after round, with the temporary folder checked after each. Prints
// medians and worst cases; asserts only that the waits ended as they must, never on time.
// BENCH_ROUNDS sets the rounds of Esc.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "converters/slow_converter.h"
#include "testbed/testbed.h"
#include "timing.h"

namespace tb = pictara::testbed;

namespace pictara {
namespace {

using namespace testing_support;

const std::wstring kSvg = tb::FixturePath("viewer/shapes.svg");

using tb::Median;
double Now() { return tb::NowMs(); }

double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Another thread sends the Lister window a message every 50 ms from the start of the conversion,
// and every 5 ms once the converter is let go (after 40 answers, two seconds of waiting), until
// the load has returned and the viewer has painted. The picture the converter leaves is `picture` (small unless
// given): a large one shows what the work after the converter's exit costs the host's answers.
class WaitTiming : public SlowConverterTest {
 protected:
  void AnswersDuringALoad(const std::string& ini, const char* what);
};

void WaitTiming::AnswersDuringALoad(const std::string& ini, const char* what) {
  tb::PluginCopy copy(ini);
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ListerWindow lister({.file = kSvg});
  std::vector<double> waiting, after;
  int unanswered = 0;
  std::atomic<bool> started{false}, done{false}, finished{false};
  std::thread other([&] {
    started = ConverterWaiting(true);
    bool let = false;
    while (!done) {
      DWORD_PTR result = 0;
      wchar_t caption[256] = {};
      const double sent = Now();
      if (SendMessageTimeoutW(lister.Handle(), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(caption), SMTO_NORMAL,
                              5000, &result))
        (let ? after : waiting).push_back(Now() - sent);
      else
        ++unanswered;
      if (!let && waiting.size() >= 40) {
        let = true;
        WriteFileBytes(go_, "");
      }
      // Once the converter is let go, often: the work after its exit is a few short spans.
      Sleep(let ? 5 : 50);
    }
    finished = true;
  });
  HWND viewer = plugin.ListLoadW(lister.Handle(), kSvg.c_str(), 0);
  if (viewer) RedrawWindow(viewer, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  tb::PumpMessages();
  done = true;
  // Answered while it joins: the thread's last message may be on its way.
  while (!finished) tb::PumpMessages(10);
  other.join();
  EXPECT_TRUE(started);
  EXPECT_EQ(unanswered, 0);
  ASSERT_NE(viewer, nullptr);
  plugin.ListCloseWindow(viewer);
  if (getenv("BENCH_VERBOSE"))
    for (double a : after) std::printf("  answer after the converter was let go: %.2f ms\n", a);
  std::printf("%s: messages sent from another thread: while the converter ran %zu, answer median %.2f ms, worst "
              "%.2f ms; from its exit to the painted viewer %zu, worst %.2f ms (goal: within 50 ms)\n",
              what, waiting.size(), Median(waiting), Worst(waiting), after.size(), Worst(after));
}

TEST_F(WaitTiming, SentMessagesDuringAConversion) { AnswersDuringALoad(SlowIni(true), "small picture"); }

TEST_F(WaitTiming, SentMessagesDuringAConversionOfALargePicture) {
  const std::wstring big = Wide(Folder()) + L"big2400x1800.png";
  ASSERT_GE(tb::RunHidden(tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe",
                          L"-w 2400 -h 1800 -o \"" + big + L"\" \"" + tb::FixturePath("viewer/screen1920x1080.svg") + L"\""),
            0);
  AnswersDuringALoad(SlowIni(true, "", big), "2400 x 1800 picture");
  DeleteFileW(big.c_str());
}

TEST_F(WaitTiming, EscFromThePressToTheEndOfTheLoad) {
  tb::PluginCopy copy(SlowIni(true));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  std::vector<double> ended, gone;
  int filesLeft = 0, loadsShown = 0;
  const int rounds = tb::BenchRounds(10);
  for (int round = 0; round < rounds; ++round) {
    tb::ListerWindow lister({.file = kSvg});
    std::atomic<double> pressed{0};
    std::thread other([&] {
      if (!ConverterWaiting(true)) return;
      pressed = Now();
      PressEscape();
    });
    HWND viewer = plugin.ListLoadW(lister.Handle(), kSvg.c_str(), 0);
    const double returned = Now();
    other.join();
    if (viewer) {
      ++loadsShown;
      plugin.ListCloseWindow(viewer);
      WriteFileBytes(go_, "");
      WaitUntilGone(exe_.c_str());
      DeleteFileName(go_);
      continue;
    }
    ended.push_back(returned - pressed);
    // The converter is ended by the plug-in; its output is deleted once it has exited.
    while (ProcessRunning(exe_.c_str()) && Now() - returned < 5000) Sleep(1);
    gone.push_back(Now() - pressed);
    filesLeft += OutputsOfOurs();
  }
  EXPECT_EQ(loadsShown, 0);
  EXPECT_EQ(filesLeft, 0);
  std::printf("Esc during a first load, %d rounds: load returned after median %.2f ms, worst %.2f ms (goal: "
              "within 200 ms); converter gone after median %.2f ms, worst %.2f ms; files left %d\n",
              rounds, Median(ended), Worst(ended), Median(gone), Worst(gone), filesLeft);
}

}  // namespace
}  // namespace pictara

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
#include <cstring>
#include <future>
#include <string>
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
// BENCH_ROUNDS loads, each with its own worst answers; with BENCH_VERBOSE every answer slower than
// a frame is printed beside what the window thread was doing then (the plug-in's load trace, its
// timeline, and the return of ListLoadW and the first paint, which the trace does not see).
class WaitTiming : public SlowConverterTest {
 protected:
  void AnswersDuringALoad(const std::string& ini, const char* what, const std::wstring& drawing = kSvg);
};

// A span of the window thread's work, in milliseconds from the call of ListLoadW.
struct Span {
  double begin, end;
  std::string what;
};

// The timeline the plug-in's trace wrote under its table (begin, end, phase), shifted to the
// caller's clock by `offset` (the trace starts as ListLoadW is entered).
std::vector<Span> TimelineOf(const std::wstring& file, double offset) {
  std::vector<Span> spans;
  FILE* in = _wfopen(file.c_str(), L"rb");
  if (!in) return spans;
  char line[512];
  bool inTimeline = false;
  while (std::fgets(line, sizeof line, in)) {
    if (std::strncmp(line, "Pictara load", 12) == 0) inTimeline = false;
    if (std::strstr(line, "timeline in ms")) {
      inTimeline = true;
      continue;
    }
    double begin = 0, end = 0;
    int used = 0;
    if (inTimeline && std::sscanf(line, " %lf %lf %n", &begin, &end, &used) == 2) {
      std::string what(line + used);
      while (!what.empty() && (what.back() == '\n' || what.back() == '\r')) what.pop_back();
      spans.push_back({begin + offset, end + offset, what});
    }
  }
  std::fclose(in);
  return spans;
}

// How long the plug-in's traced work ran between `begin` and `end`: the union of the timeline's
// phases (those within others overlap them) but the converter's run, which is a wait.
double OwnWorkWithin(const std::vector<Span>& traced, double begin, double end) {
  std::vector<std::pair<double, double>> parts;
  for (const Span& s : traced)
    if (s.what.rfind("converter run", 0) != 0 && s.begin < end && s.end > begin)
      parts.push_back({std::max(s.begin, begin), std::min(s.end, end)});
  std::sort(parts.begin(), parts.end());
  double total = 0, reached = begin;
  for (const auto& [from, to] : parts) {
    if (to <= reached) continue;
    total += to - std::max(from, reached);
    reached = to;
  }
  return total;
}

// The machine's own answer time, the reference: a window whose thread does nothing but wait in
// GetMessage, sent the same message right after each one to the Lister. What is slow there too was
// the machine's (other processes on the cores, Wine's server), not the plug-in's.
class IdleWindow {
 public:
  IdleWindow() {
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    thread_ = std::thread([this, &made] {
      HWND w = CreateWindowExW(0, L"STATIC", L"idle", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
      threadId_ = GetCurrentThreadId();
      made.set_value(w);
      MSG m;
      while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
      if (w) DestroyWindow(w);
    });
    hwnd_ = window.get();
  }
  ~IdleWindow() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  // Milliseconds to the answer; -1 when none came.
  double Ask() const {
    wchar_t text[64] = {};
    DWORD_PTR result = 0;
    const double sent = Now();
    if (!SendMessageTimeoutW(hwnd_, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &result))
      return -1;
    return Now() - sent;
  }

 private:
  std::thread thread_;
  DWORD threadId_ = 0;
  HWND hwnd_ = nullptr;
};

void WaitTiming::AnswersDuringALoad(const std::string& ini, const char* what, const std::wstring& drawing) {
  tb::PluginCopy copy(ini);
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  const bool verbose = getenv("BENCH_VERBOSE") != nullptr;
  const std::wstring traceFile = Wide(Folder()) + L"answers-trace.txt";
  SetEnvironmentVariableW(L"PICTARA_TRACE", traceFile.c_str());
  SetEnvironmentVariableW(L"PICTARA_TRACE_TIMELINE", L"1");
  std::vector<double> worstWaiting, worstAfter, allWaiting, worstIdle, heldByWork;
  IdleWindow idle;
  const int rounds = tb::BenchRounds(1);
  for (int round = 0; round < rounds; ++round) {
    DeleteFileW(traceFile.c_str());
    DeleteFileName(go_);
    tb::ListerWindow lister({.file = drawing});
    std::vector<double> waiting, after, idleAnswers;
    std::vector<Span> answers;  // sent to answered, from the call of ListLoadW
    int unanswered = 0;
    std::atomic<bool> started{false}, done{false}, finished{false};
    // The thread reads it once the converter runs, long after the load has begun.
    std::atomic<double> t0{Now()};
    std::thread other([&] {
      started = ConverterWaiting(true);
      bool let = false;
      while (!done) {
        DWORD_PTR result = 0;
        wchar_t caption[256] = {};
        const double sent = Now();
        if (SendMessageTimeoutW(lister.Handle(), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(caption), SMTO_NORMAL,
                                5000, &result)) {
          const double answered = Now();
          (let ? after : waiting).push_back(answered - sent);
          answers.push_back({sent - t0, answered - t0, let ? "after the converter was let go" : "while it ran"});
        } else {
          ++unanswered;
        }
        idleAnswers.push_back(idle.Ask());
        if (!let && waiting.size() >= 40) {
          let = true;
          WriteFileBytes(go_, "");
        }
        // Once the converter is let go, often: the work after its exit is a few short spans.
        Sleep(let ? 5 : 50);
      }
      finished = true;
    });
    t0 = Now();
    HWND viewer = plugin.ListLoadW(lister.Handle(), drawing.c_str(), 0);
    const double returned = Now() - t0;
    if (viewer) RedrawWindow(viewer, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double painted = Now() - t0;
    tb::PumpMessages();
    const double pumped = Now() - t0;
    done = true;
    // Answered while it joins: the thread's last message may be on its way.
    while (!finished) tb::PumpMessages(10);
    other.join();
    EXPECT_TRUE(started);
    EXPECT_EQ(unanswered, 0);
    ASSERT_NE(viewer, nullptr);
    plugin.ListCloseWindow(viewer);
    worstWaiting.push_back(Worst(waiting));
    worstAfter.push_back(Worst(after));
    worstIdle.push_back(Worst(idleAnswers));
    // How much of each answer's wait the plug-in's own traced work took (the converter's run is a
    // wait, not work): a slow answer with little of it was held up by the system, not by the load.
    std::vector<Span> traced = TimelineOf(traceFile, 0);
    traced.push_back({returned, painted, "first paint"});
    double heldMost = 0;
    for (const Span& a : answers) heldMost = std::max(heldMost, OwnWorkWithin(traced, a.begin, a.end));
    heldByWork.push_back(heldMost);
    allWaiting.insert(allWaiting.end(), waiting.begin(), waiting.end());
    std::printf("%s, round %d: while the converter ran %zu answers, median %.2f ms, worst %.2f ms; from its exit to "
                "the painted viewer %zu, worst %.2f ms; an idle thread's window worst %.2f ms; the most of one answer's "
                "wait that the load's own work took %.2f ms\n",
                what, round + 1, waiting.size(), Median(waiting), Worst(waiting), after.size(), Worst(after),
                Worst(idleAnswers), heldMost);
    if (!verbose) continue;
    if (std::strcmp(getenv("BENCH_VERBOSE"), "2") == 0) {
      // The trace as written, tables and timelines.
      if (FILE* in = _wfopen(traceFile.c_str(), L"rb")) {
        char line[512];
        while (std::fgets(line, sizeof line, in)) std::fputs(line, stdout);
        std::fclose(in);
      }
    }
    std::vector<Span> work = TimelineOf(traceFile, 0);
    work.push_back({returned, painted, "first paint (RedrawWindow after ListLoadW returned)"});
    work.push_back({painted, pumped, "messages pumped after the paint"});
    for (const Span& a : answers) {
      if (a.what[0] == 'a') std::printf("  answer %s: %.2f ms (sent at %.2f)\n", a.what.c_str(), a.end - a.begin, a.begin);
      if (a.end - a.begin < 16) continue;
      std::printf("  slow answer %.2f ms, sent at %.2f, answered at %.2f, %s; the window thread meanwhile:\n",
                  a.end - a.begin, a.begin, a.end, a.what.c_str());
      for (const Span& w : work)
        if (w.begin < a.end && w.end > a.begin)
          std::printf("      %9.2f %9.2f  %s\n", w.begin, w.end, w.what.c_str());
    }
  }
  SetEnvironmentVariableW(L"PICTARA_TRACE", nullptr);
  SetEnvironmentVariableW(L"PICTARA_TRACE_TIMELINE", nullptr);
  DeleteFileW(traceFile.c_str());
  std::printf("%s: %d rounds; while the converter ran: answer median %.2f ms, worst per round median %.2f ms, worst "
              "%.2f ms; from its exit to the painted viewer: worst per round median %.2f ms, worst %.2f ms (goal: "
              "within 50 ms); an idle thread's window (the machine's own): worst per round median %.2f ms, worst %.2f ms; "
              "the most of one answer's wait that the load's own work took: %.2f ms\n",
              what, rounds, Median(allWaiting), Median(worstWaiting), Worst(worstWaiting), Median(worstAfter),
              Worst(worstAfter), Median(worstIdle), Worst(worstIdle), Worst(heldByWork));
}

TEST_F(WaitTiming, SentMessagesDuringAConversion) { AnswersDuringALoad(SlowIni(true), "small picture"); }

TEST_F(WaitTiming, SentMessagesDuringAConversionOfALargePicture) {
  const std::wstring big = Wide(Folder()) + L"big2400x1800.png";
  ASSERT_GE(tb::RunHidden(tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe",
                          L"-w 2400 -h 1800 -o \"" + big + L"\" \"" + tb::FixturePath("viewer/screen1920x1080.svg") + L"\""),
            0);
  // A 4:3 drawing asked for at 2400 x 1800, as the load of such a picture asks its converter: the
  // memory it makes ready while the converter runs is of the picture's size.
  AnswersDuringALoad(SlowIni(true, "OpenWidth=2400\r\nOpenHeight=1800\r\nDontResizeSmall=0\r\n", big),
                     "2400 x 1800 picture", tb::FixturePath("viewer/filters800x600.svg"));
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

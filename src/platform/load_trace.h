// A trace of where the time of one load goes, for users and developers who wonder why opening a
// drawing feels slow. Off unless the environment variable PICTARA_TRACE is set: "1" (or any value
// without a folder separator) appends each load's table to "Pictara-trace.txt" in the temporary
// folder; a value with a separator names the file to append to. Release builds trace too.
//
// The outermost TLoadTrace on a thread collects the phases recorded on that thread while it lives
// and writes them when it ends; nested ones (a first load inside the window creation) add nothing.
// Loads on other threads (thumbnails) trace on their own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pictara {

struct TTracePhase {
  std::string Name;
  double Milliseconds = 0;
  // When the phase began, in milliseconds from the start of the load; below 0 when not known.
  double StartMs = -1;
};

// The table as written: a heading line, one line per phase in the order first seen (a phase met
// twice sums up), what no phase covers as "(other)", and the total. A phase named "... (within
// X)" is a part of phase X shown on its own, not counted again for "(other)".
std::string FormatLoadTrace(std::string_view what, const std::vector<TTracePhase>& phases, double totalMs);

// Written under the table when asked for (LoadTimelineWanted): every phase by itself, in the order the phases began, with when it began
// and ended (milliseconds from the start of the load), so that a moment of the load (a stall the
// host saw) can be matched with what ran then. Phases inside others overlap them. Phases without a
// start are left out; nothing when none has one. No line holds a colon: readers of the table take
// "name: time" lines as its phases.
std::string FormatLoadTimeline(const std::vector<TTracePhase>& phases);

// The file the trace goes to, from the variable's value and the temporary folder (with its
// trailing separator); empty when tracing is off.
std::string LoadTraceFileFor(std::string_view variableValue, const std::string& tempFolder);

class TLoadTrace {
 public:
  explicit TLoadTrace(std::string what);
  ~TLoadTrace();
  TLoadTrace(const TLoadTrace&) = delete;
  TLoadTrace& operator=(const TLoadTrace&) = delete;

  // Adds time to a phase of this thread's load being traced, a phase that ends now; nothing when
  // none is.
  static void Add(std::string_view phase, double milliseconds);
  static bool Active();

 private:
  bool outermost_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point start_;
};

// Times the scope (or up to End) as one phase of the load being traced.
class TTraceScope {
 public:
  explicit TTraceScope(std::string_view phase)
      : phase_(phase), active_(TLoadTrace::Active()), start_(std::chrono::steady_clock::now()) {}
  ~TTraceScope() { End(); }
  TTraceScope(const TTraceScope&) = delete;
  TTraceScope& operator=(const TTraceScope&) = delete;
  void End() {
    if (!active_) return;
    active_ = false;
    TLoadTrace::Add(phase_, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  std::string_view phase_;
  bool active_;
  std::chrono::steady_clock::time_point start_;
};

// The value of PICTARA_TRACE; empty when unset.
std::string LoadTraceVariable();

// True when PICTARA_TRACE_TIMELINE is set (to anything but "0"): each table is followed by its
// timeline (FormatLoadTimeline). Off by default, so that the table alone names each phase once.
bool LoadTimelineWanted();

// The value of the environment variable `name` as the process has it now; empty when unset.
std::string TraceEnvironment(const char* name);

}  // namespace pictara

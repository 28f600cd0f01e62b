/*
 * Keeps the platform-neutral parts of running programs. Scopes form a per-thread chain of
 * responsive-wait windows. A name check decides whether the system can start a program itself.
 * Both RunAndWait forms start a program and hand it to the platform's wait. A splitter turns a
 * command-line tail into arguments by the Windows start-up rules.
 */
#include "platform/process.h"

#include "base/ascii.h"

namespace pictara {

namespace {
// Each thread has its own value, so a scope on one thread is never seen by conversions on another;
// 0 means no scope is open.
thread_local uintptr_t gResponsiveWindow = 0;
}  // namespace

// The outer scope's window is saved so the destructor can put it back; this keeps the chain right
// only when scopes end innermost first.
TResponsiveWaitScope::TResponsiveWaitScope(uintptr_t window) : previous_(gResponsiveWindow), window_(window) {
  gResponsiveWindow = window;
}
TResponsiveWaitScope::~TResponsiveWaitScope() { gResponsiveWindow = previous_; }
uintptr_t TResponsiveWaitScope::Current() { return gResponsiveWindow; }
void TResponsiveWaitScope::SetWindow(uintptr_t window) {
  // Only the innermost scope stands for the thread's window.
  if (gResponsiveWindow == window_) gResponsiveWindow = window;
  window_ = window;
}

// Only the last four characters are compared, so "conv.EXE" matches, while a name shorter than
// four characters, such as "exe", is refused.
bool IsDirectlyStartable(std::string_view Program) {
  if (Program.size() < 4) return false;
  const std::string_view ext = Program.substr(Program.size() - 4);
  return EqualsIgnoreAsciiCase(ext, ".exe") || EqualsIgnoreAsciiCase(ext, ".com");
}

int32_t RunAndWait(const std::string& Program, const std::string& Parameters,
                   const std::string& Directory, TShowMode ShowMode, bool HighPriority,
                   uint32_t TimeoutMs, TRunControl* Control) {
  // HighPriority false gives Normal, never BelowNormal.
  std::unique_ptr<TStartedProcess> process =
      StartProcess(Program, Parameters, Directory, ShowMode, HighPriority ? TProcessPriority::High : TProcessPriority::Normal);
  if (!process) return -1;
  return WaitForProcess(std::move(process), TimeoutMs, Control);
}

int32_t RunAndWait(const std::string& Program, const std::string& Parameters,
                   const std::string& Directory, TShowMode ShowMode, bool HighPriority,
                   uint32_t TimeoutMs) {
  // With a null Control there is no work beside the program, and a program left running is not
  // handed back.
  return RunAndWait(Program, Parameters, Directory, ShowMode, HighPriority, TimeoutMs, nullptr);
}

std::vector<std::string> SplitCommandLineTail(std::string_view tail) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = tail.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (true) {
    while (i < n && isBlank(tail[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    // A blank ends the argument only outside a group.
    while (i < n && (quoted || !isBlank(tail[i]))) {
      if (tail[i] == '\\') {
        size_t slashes = 0;
        while (i < n && tail[i] == '\\') {
          ++slashes;
          ++i;
        }
        // With three backslashes before a quote, one backslash and a literal quote are kept; with
        // two, one backslash is kept and the quote toggles grouping.
        if (i < n && tail[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
          // An even count leaves the quote to the grouping rule below.
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (tail[i] == '"') {
        // Inside a group, two quotes give one literal quote and keep the group open.
        if (quoted && i + 1 < n && tail[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += tail[i++];
    }
    // An argument made only of quotes, such as "", still yields an empty string.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace pictara

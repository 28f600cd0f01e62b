/*
 * Starts programs with posix_spawn and waits for them, sleeping on a pidfd where the kernel offers
 * one and polling about every millisecond otherwise. StartProcess splits the tail into argv and
 * wraps the child in TPosixStartedProcess. WaitForProcess runs the caller's WhileRunning work,
 * then either pumps the host's events in slices through a wait made by the registered factory or
 * waits plainly. A child dropped before it was collected goes on a locked shared list, which each
 * later StartProcess polls so that finished ones do not remain as zombies.
 */
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "platform/process.h"
#include "platform/responsive_wait.h"

extern char** environ;

namespace pictara {

namespace {

// Children whose time limit passed are left running, as on Windows; they are reaped here on later
// calls so that finished ones do not stay behind as zombies.
std::mutex gAbandonedLock;
std::vector<pid_t> gAbandoned;

void ReapAbandoned() {
  std::lock_guard<std::mutex> lock(gAbandonedLock);
  // A pid leaves the list once waitpid collects it, or on ECHILD, when it is no longer ours to
  // wait for; any other result keeps it for a later call.
  std::erase_if(gAbandoned, [](pid_t pid) {
    int status;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

void Abandon(pid_t pid) {
  std::lock_guard<std::mutex> lock(gAbandonedLock);
  gAbandoned.push_back(pid);
}

int32_t ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // For example, a child killed by SIGKILL (9) gives 137; any other reported status gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for the child without limit; its exit code.
int32_t WaitBlocking(pid_t pid) {
  int status = 0;
  // The wait is retried on EINTR so that a signal to this process does not end it early.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitCodeOf(status);
}

int64_t NowMs() {
  timespec ts;
  // A monotonic clock keeps deadlines from moving when the wall clock is changed.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits at most timeoutMs; the exit code, or kStillActive when the limit passed.
int32_t WaitLimited(pid_t pid, uint32_t timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  int status = 0;
#ifdef SYS_pidfd_open
  // The descriptor becomes readable when the child ends, so poll sleeps until then or until the
  // deadline. Asking waitpid first on each round catches an exit that happened before the
  // descriptor was opened.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        ::close(pidfd);
        return ExitCodeOf(status);
      }
      // EINTR just loops; any other failure, such as ECHILD for a child already collected, gives
      // -1.
      if (r < 0 && errno != EINTR) {
        ::close(pidfd);
        return -1;
      }
      const int64_t left = deadline - NowMs();
      if (left <= 0) break;
      // The timeout is capped at 2^30 ms to fit poll's int, and poll's result is not needed
      // because waitpid is asked again on the next round.
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1 << 30)));
    }
    ::close(pidfd);
    return kStillActive;
  }
#endif
  // Kernels without process descriptors: look every millisecond or so.
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return ExitCodeOf(status);
    if (r < 0 && errno != EINTR) return -1;
    if (NowMs() >= deadline) return kStillActive;
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
}

// A child ours to wait for or leave running; when it is dropped unreaped, the list above takes
// it over.
class TPosixStartedProcess final : public TStartedProcess {
 public:
  explicit TPosixStartedProcess(pid_t pid) : pid_(pid) {}
  ~TPosixStartedProcess() override {
    if (!reaped_) Abandon(pid_);
  }
  bool HasExited() override {
    if (!reaped_) {
      int status;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      // ECHILD also counts as reaped, because there is no status left to wait for.
      reaped_ = r == pid_ || (r < 0 && errno == ECHILD);
    }
    return reaped_;
  }
  void SetPriority(TProcessPriority priority) override {
    // getpriority may legitimately return -1, so clearing errno first tells a failure apart; on a
    // failure the child's priority is left as it is.
    errno = 0;
    const int mine = ::getpriority(PRIO_PROCESS, 0);
    if (errno != 0) return;
    // For example, with ours at 0, High asks for -5 and BelowNormal for 5; the result of
    // setpriority is not checked.
    const int nice = priority == TProcessPriority::High ? mine - 5 : priority == TProcessPriority::BelowNormal ? mine + 5 : mine;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid_), nice);
  }
  bool Terminate(uint32_t exitWaitMs) override {
    if (reaped_) return true;
    ::kill(pid_, SIGKILL);
    // With exitWaitMs 0 the child is checked only once, so a kill that has not yet shown reads as
    // not exited.
    return Reaped(pictara::WaitLimited(pid_, exitWaitMs)) != kStillActive;
  }
  int32_t WaitBlocking() { return Reaped(pictara::WaitBlocking(pid_)); }
  int32_t WaitLimited(uint32_t timeoutMs) { return Reaped(pictara::WaitLimited(pid_, timeoutMs)); }

 private:
  int32_t Reaped(int32_t code) {
    // Any result but kStillActive, -1 included, marks the child collected, so the destructor will
    // not put it on the list.
    if (code != kStillActive) reaped_ = true;
    return code;
  }
  pid_t pid_;
  bool reaped_ = false;
};

TResponsiveWaitFactory gResponsiveWaitFactory = nullptr;

}  // namespace

// Until a factory is set, the responsive wait is never used and every wait blocks plainly.
void SetResponsiveWaitFactory(TResponsiveWaitFactory factory) { gResponsiveWaitFactory = factory; }

std::unique_ptr<TStartedProcess> StartProcess(const std::string& Program, const std::string& Parameters,
                                              const std::string& Directory, TShowMode,
                                              TProcessPriority Priority) {
  // Each start first collects any abandoned children that have ended since the last one.
  ReapAbandoned();
  if (Program.empty()) return nullptr;

  std::vector<std::string> args = SplitCommandLineTail(Parameters);
  // argv[0] is Program itself, followed by the tail split as a Windows program would split it.
  args.insert(args.begin(), Program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!Directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, Directory.c_str());
  pid_t pid = 0;
  // Program is taken as a path, because posix_spawn does no PATH search; ShowMode has no effect
  // here.
  const int err = ::posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return nullptr;
  auto process = std::make_unique<TPosixStartedProcess>(pid);
  if (Priority != TProcessPriority::Normal) process->SetPriority(Priority);
  return process;
}

int32_t WaitForProcess(std::unique_ptr<TStartedProcess> Process, uint32_t TimeoutMs, TRunControl* Control) {
  if (!Process) return -1;
  auto& child = static_cast<TPosixStartedProcess&>(*Process);
  if (Control && Control->WhileRunning) {
    try {
      Control->WhileRunning(*Control);
    } catch (...) {
      Control->Cancelled = true;
      // If the kill has not shown yet, this blocks until the child is gone, so the child is
      // collected before the exception passes on.
      if (!child.Terminate(0)) child.WaitBlocking();
      throw;
    }
  }

  std::unique_ptr<IResponsiveWait> responsive;
  if (Control && Control->ResponsiveWindow != 0 && gResponsiveWaitFactory)
    responsive = gResponsiveWaitFactory(Control->ResponsiveWindow);
  if (responsive) {
    // The host's events in short slices beside the converter; Esc ends the converter.
    const int64_t deadline = TimeoutMs == 0 ? 0 : NowMs() + TimeoutMs;
    for (;;) {
      // Each slice is at most kResponsivePumpMs; under a limit it shrinks to the time left, so 3
      // ms left gives a 3 ms slice, and it is 0 once the deadline has passed.
      const uint32_t slice = deadline == 0 ? kResponsivePumpMs
                                           : static_cast<uint32_t>(std::clamp<int64_t>(deadline - NowMs(), 0, kResponsivePumpMs));
      const int32_t code = child.WaitLimited(slice);
      if (code != kStillActive) return code;
      // When Pump answers true, the child is killed and 128 + SIGKILL is reported; if the child
      // does not go within a second, it is handed back as Abandoned instead.
      if (responsive->Pump()) {
        Control->Cancelled = true;
        if (!child.Terminate(1000)) {
          Control->Abandoned = std::move(Process);
          return kStillActive;
        }
        return 128 + SIGKILL;
      }
      // The limit is checked after the pump, so events are still answered in the final slice.
      if (deadline != 0 && NowMs() >= deadline) {
        Control->Abandoned = std::move(Process);
        return kStillActive;
      }
    }
  }

  if (TimeoutMs == 0) return child.WaitBlocking();
  const int32_t code = child.WaitLimited(TimeoutMs);
  // Left running: the caller may ask about it; without a caller, the reaping list takes it.
  if (code == kStillActive && Control) Control->Abandoned = std::move(Process);
  return code;
}

}  // namespace pictara

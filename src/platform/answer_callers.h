// Long work on a window thread, such as decoding a large picture once the converter has exited,
// lets the threads that wait for an answer from this thread's windows have it now and then: a
// host whose other threads send its window messages would otherwise stall for the whole span.
#pragma once

#include <chrono>

namespace pictara {

// Answers the messages that other threads have sent to this thread's windows and wait on. Nothing
// posted and no input is taken from the queue: only what the thread would answer inside any
// system call that waits for another thread. Nothing on a thread without windows.
void AnswerWaitingCallers();

// Calls AnswerWaitingCallers every few milliseconds of work; cheap enough to tick for every row.
class TCallerAnswering {
 public:
  void Tick() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kEvery) return;
    AnswerWaitingCallers();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr std::chrono::milliseconds kEvery{8};
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace pictara

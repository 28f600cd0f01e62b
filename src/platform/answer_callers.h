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

// How long the work on a thread goes on between two answers: callers are answered within this
// and the longest step that cannot be cut (a system call, a one-call inflate).
inline constexpr std::chrono::milliseconds kAnswerEvery{4};

// Calls AnswerWaitingCallers when this thread has not done so for kAnswerEvery, inside a scope that
// allows it (below); cheap enough for every row of a picture and between the steps of a load. The
// time is kept per thread, not per loop: a load made of many short steps (decode, hand-over,
// status, show) answers as often as one long loop does, and a step that answered just before
// leaves the next one nothing to do.
void AnswerWaitingCallersIfDue();

// Whether the innermost scope on this thread allows answers; false outside every scope.
bool AnswersAllowed();

// Where the thread's work may be cut by answers: what the host does with them (it may close a
// viewer, or load another file into it) must find nothing of ours halfway. A load allows them (it
// defers a close until it returns, and refuses a load into itself); so does the end of a paint,
// which is reached from a message loop. Everything else goes on unanswered, as it always did: a
// timer's work, a paint's own work (a scope that holds them), a thread of the host's.
class TAnswerScope {
 public:
  explicit TAnswerScope(bool allow);
  ~TAnswerScope();
  TAnswerScope(const TAnswerScope&) = delete;
  TAnswerScope& operator=(const TAnswerScope&) = delete;

 private:
  bool previous_;
};

// AnswerWaitingCallersIfDue at a point where nothing of ours is halfway, whatever scope is around
// it: the end of a paint (reached from a message loop), a viewer not yet handed to the host.
void AnswerWaitingCallersIfDueBetweenSteps();

}  // namespace pictara

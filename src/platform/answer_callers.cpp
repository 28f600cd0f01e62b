#include "platform/answer_callers.h"

namespace pictara {

namespace {
// When this thread last answered; trivially destructible, so nothing runs at thread exit.
thread_local std::chrono::steady_clock::time_point gLastAnswer{};
// Whether the innermost TAnswerScope allows answers.
thread_local bool gAllowed = false;
}  // namespace

TAnswerScope::TAnswerScope(bool allow) : previous_(gAllowed) { gAllowed = allow; }

TAnswerScope::~TAnswerScope() { gAllowed = previous_; }

bool AnswersAllowed() { return gAllowed; }

void AnswerWaitingCallersIfDue() {
  if (!gAllowed) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - gLastAnswer < kAnswerEvery) return;
  AnswerWaitingCallers();
  // After the answers: the handling of what was sent is not work of ours to be cut.
  gLastAnswer = std::chrono::steady_clock::now();
}

void AnswerWaitingCallersIfDueBetweenSteps() {
  TAnswerScope between(true);
  AnswerWaitingCallersIfDue();
}

}  // namespace pictara

#include "platform/answer_callers.h"

#include <windows.h>

namespace pictara {

void AnswerWaitingCallers() {
  // A thread that has no windows (the host's thumbnail thread) gets no message queue from here.
  if (!IsGUIThread(FALSE)) return;
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace pictara

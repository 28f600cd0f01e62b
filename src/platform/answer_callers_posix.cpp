#include "platform/answer_callers.h"

namespace pictara {

// The native tests and the tool have no windows to answer for.
void AnswerWaitingCallers() {}

}  // namespace pictara

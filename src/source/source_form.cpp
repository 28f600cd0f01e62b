/*
 * Pure logic of the source window, with no window calls: each command's effect on the state, and
 * the centred placement of its frame.
 */
#include "source/source_form.h"

#include <algorithm>

namespace pictara {

TSourceFormState ApplySourceCommand(TSourceFormState state, TSourceCommand command) {
  switch (command) {
    case TSourceCommand::WordWrap: state.WordWrap = !state.WordWrap; break;
    case TSourceCommand::Highlight: state.Highlight = !state.Highlight; break;
    case TSourceCommand::Close: state.Closed = true; break;
    case TSourceCommand::None:
    case TSourceCommand::Format:
    case TSourceCommand::Info: break;
  }
  return state;
}

Rect CentredInWorkArea(Size frame, const Rect& workArea) {
  // A frame wider than the work area gives a negative half-gap, clamped to 0: work width 800 and
  // frame width 1000 give (800 - 1000) / 2 = -100, so x = workArea.left.
  const int32_t x = workArea.left + std::max<int32_t>(0, (workArea.Width() - frame.width) / 2);
  const int32_t y = workArea.top + std::max<int32_t>(0, (workArea.Height() - frame.height) / 2);
  return Rect::FromBounds(x, y, frame.width, frame.height);
}

}  // namespace pictara

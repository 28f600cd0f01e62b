// The source window's state and commands apart from its window: word wrap and highlighting, what
// each action does, and where the window opens. The Win32 window turns clicks and keys into
// commands, applies the state it is given and shows it.
#pragma once

#include "base/geometry.h"

namespace pictara {

// The actions of the top strip (labels, and the hidden buttons behind them) and Esc.
enum class TSourceCommand { None, WordWrap, Highlight, Format, Info, Close };

struct TSourceFormState {
  bool WordWrap = false;   // off when the window opens
  bool Highlight = true;   // the XML highlighter on when the window opens
  bool Closed = false;
  bool operator==(const TSourceFormState&) const = default;
};

// The state after a command: Word Wrap and Highlight toggle, Close closes; Format and Info work
// on the text and leave the state as it is.
TSourceFormState ApplySourceCommand(TSourceFormState state, TSourceCommand command);

// The window's outer rectangle: `frame` (the outer size for the designed client area) centred on
// the work area; a window larger than the work area starts at its top left corner.
Rect CentredInWorkArea(Size frame, const Rect& workArea);

}  // namespace pictara

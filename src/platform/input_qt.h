// Qt's key and modifier values in the terms the portable code uses (the Windows virtual-key codes
// and the shift state), so that the Qt windows reach the same key tables as the Win32 ones.
#pragma once

#include <QKeyEvent>

#include <cstdint>

#include "base/shift_state.h"

namespace pictara {

// The virtual-key code of a key event; 0 for a key the viewer has no code for. The keypad's
// + and − are VK_ADD and VK_SUBTRACT, its digits VK_NUMPAD0 to 9; the main keyboard's digits
// '0' to '9'; letters their upper-case letter whatever Shift does.
uint16_t VirtualKeyOf(const QKeyEvent& event);

// Shift, Ctrl and Alt from the modifiers (the keypad flag is no modifier) and the mouse buttons.
ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);

}  // namespace pictara

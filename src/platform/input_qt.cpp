/*
 * Translates Qt key events, modifiers and mouse buttons into the Windows virtual-key codes and
 * shift-state bits the portable key tables expect.
 */
#include "platform/input_qt.h"

namespace pictara {

uint16_t VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  // Keypad digits start at 0x60 and main-row digits at 0x30, so keypad 7 gives 0x67 and main 7
  // gives 0x37.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>((keypad ? 0x60 : 0x30) + (key - Qt::Key_0));
  // Qt reports Key_A whether or not Shift is held, so letters map to upper-case ASCII.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
  switch (key) {
    case Qt::Key_Plus: return keypad ? 0x6B : 0xBB;    // VK_ADD, VK_OEM_PLUS
    case Qt::Key_Minus: return keypad ? 0x6D : 0xBD;   // VK_SUBTRACT, VK_OEM_MINUS
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    // Return and Enter share one code.
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: break;
  }
  // Checked after the switch: Key_F3 gives 0x70 + 2 = 0x72, and keys beyond F12 fall through to 0.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<uint16_t>(0x70 + (key - Qt::Key_F1));
  return 0;
}

ShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  ShiftState s = ssNone;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

}  // namespace pictara

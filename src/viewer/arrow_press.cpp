/*
 * Down starts tracking; while tracking, Move shows the button pressed only with the pointer
 * inside; Up reports a click if released inside, and each call returns whether the look changed.
 */
#include "viewer/arrow_press.h"

namespace pictara {

bool TArrowPress::Set(bool pressed) {
  const bool changed = pressed != pressed_;
  pressed_ = pressed;
  return changed;
}

bool TArrowPress::Down() {
  tracking_ = true;
  return Set(true);
}

// Moves outside tracking change nothing.
bool TArrowPress::Move(bool inside) { return tracking_ && Set(inside); }

TArrowPress::TRelease TArrowPress::Up(bool inside) {
  TRelease r;
  r.click = tracking_ && inside;
  tracking_ = false;
  r.changed = Set(false);
  return r;
}

bool TArrowPress::CaptureLost() {
  tracking_ = false;
  return Set(false);
}

}  // namespace pictara

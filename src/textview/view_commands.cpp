/*
 * Computes scroll positions and key commands without touching a window. ScrollBarCommand and
 * WheelCommand each move one coordinate of the current TScrollPos and end in ClampScroll;
 * KeyCommand only classifies a key.
 */
#include "textview/view_commands.h"

#include <algorithm>

#include "base/wheel.h"

namespace pictara::textview {

TScrollPos ClampScroll(TScrollPos pos, const TScrollRange& range) {
  // An empty layout counts as one row; with 500 rows and 40 per page the top stops at 460, and
  // with 10 rows it stays at 0.
  const size_t rows = std::max<size_t>(1, range.rows);
  const size_t maxTop = rows > range.pageRows ? rows - range.pageRows : 0;
  // max(0, ...) keeps std::clamp's precondition that the low bound not exceed the high one.
  return {std::min(pos.topRow, maxTop), std::clamp(pos.scrollX, 0, std::max(0, range.maxScrollX))};
}

TScrollPos ScrollBarCommand(TScrollPos now, bool vertical, TScrollBarCode code, int32_t thumb,
                            const TScrollRange& range) {
  // 64-bit arithmetic so adding a page or a line cannot overflow before clamping; a sideways page
  // is at least one pixel.
  const int64_t page = vertical ? static_cast<int64_t>(range.pageRows) : std::max(1, range.pageWidth);
  const int64_t line = vertical ? 1 : range.columnStep;
  int64_t pos = vertical ? static_cast<int64_t>(now.topRow) : now.scrollX;
  switch (code) {
    case TScrollBarCode::LineUp: pos -= line; break;
    case TScrollBarCode::LineDown: pos += line; break;
    case TScrollBarCode::PageUp: pos -= page; break;
    case TScrollBarCode::PageDown: pos += page; break;
    case TScrollBarCode::Thumb: pos = thumb; break;
    case TScrollBarCode::Top: pos = 0; break;
    // Bottom overshoots on purpose; ClampScroll brings it back to the last page.
    case TScrollBarCode::Bottom: pos = INT32_MAX; break;
  }
  // Clamped to the int32 range before narrowing to scrollX or topRow.
  pos = std::clamp<int64_t>(pos, 0, INT32_MAX);
  if (vertical) now.topRow = static_cast<size_t>(pos);
  else now.scrollX = static_cast<int32_t>(pos);
  return ClampScroll(now, range);
}

TWheelScroll WheelCommand(TScrollPos now, int32_t rest, int32_t delta, const TScrollRange& range) {
  const WheelSteps wheel = TakeWheelSteps(rest, delta);
  // Each wheel step moves kWheelRows rows toward the top: from row 4 with 2 steps, 4 - 6 = -2,
  // held at 0.
  const int64_t top = static_cast<int64_t>(now.topRow) - int64_t{kWheelRows} * wheel.steps;
  now.topRow = static_cast<size_t>(std::max<int64_t>(0, top));
  return {ClampScroll(now, range), wheel.rest};
}

TKeyCommand KeyCommand(uint32_t virtualKey, bool ctrl) {
  using Kind = TKeyCommand::Kind;
  // Ctrl combinations are checked first; Ctrl with an arrow or a page key falls through to the
  // plain move.
  if (ctrl && virtualKey == key::kA) return {Kind::SelectAll};
  if (ctrl && (virtualKey == key::kC || virtualKey == key::kInsert)) return {Kind::Copy};
  switch (virtualKey) {
    case key::kLeft: return {Kind::Move, TMoveKey::Left};
    case key::kRight: return {Kind::Move, TMoveKey::Right};
    case key::kUp: return {Kind::Move, TMoveKey::Up};
    case key::kDown: return {Kind::Move, TMoveKey::Down};
    case key::kHome: return {Kind::Move, ctrl ? TMoveKey::DocStart : TMoveKey::Home};
    case key::kEnd: return {Kind::Move, ctrl ? TMoveKey::DocEnd : TMoveKey::End};
    case key::kPrior: return {Kind::Move, TMoveKey::PageUp};
    case key::kNext: return {Kind::Move, TMoveKey::PageDown};
  }
  return {};
}

}  // namespace pictara::textview

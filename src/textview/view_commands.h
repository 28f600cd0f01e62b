// The text view's commands apart from its window: which key does what, and where a scroll-bar
// command or a wheel turn takes the view. Pure functions: the control translates its messages into
// these and applies the position they give, clamped in one place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textview/paint_plan.h"
#include "textview/selection.h"

namespace pictara::textview {

// What scrolling can reach.
struct TScrollRange {
  size_t rows = 1;          // rows of the layout
  size_t pageRows = 1;      // whole rows in the client area
  int32_t maxScrollX = 0;   // the widest sideways scroll; 0 while wrapping
  int32_t pageWidth = 1;    // the text area's width: a page sideways
  int32_t columnStep = 32;  // a line sideways (four digit widths)
};

// The position brought into range: the top row no further than a page before the last row,
// scrollX within 0..maxScrollX.
TScrollPos ClampScroll(TScrollPos pos, const TScrollRange& range);

// The scroll bars' commands (SB_LINEUP and the rest on Windows).
enum class TScrollBarCode { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };

// The position after a command of the vertical or the horizontal bar; `thumb` is where the thumb
// is dragged to (Thumb only).
TScrollPos ScrollBarCommand(TScrollPos now, bool vertical, TScrollBarCode code, int32_t thumb,
                            const TScrollRange& range);

// Three rows per wheel notch. Deltas of less than a notch (a fine wheel, a touchpad) are kept in
// `rest` and add up with the next ones instead of being dropped.
inline constexpr int32_t kWheelRows = 3;
struct TWheelScroll {
  TScrollPos pos;
  int32_t rest = 0;
  bool operator==(const TWheelScroll&) const = default;
};
TWheelScroll WheelCommand(TScrollPos now, int32_t rest, int32_t delta, const TScrollRange& range);

// Virtual-key codes the view acts on (the Windows values).
namespace key {
constexpr uint32_t kPrior = 0x21, kNext = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr uint32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr uint32_t kInsert = 0x2D;
constexpr uint32_t kA = 'A', kC = 'C';
}  // namespace key

// What a key press does: Ctrl+A selects all, Ctrl+C and Ctrl+Insert copy, the arrow, Home, End
// and page keys move the caret (Ctrl with Home and End: to the document's ends; Shift extends
// the selection, which MoveCaret reads from its own argument). Any other key does nothing.
struct TKeyCommand {
  enum class Kind { None, SelectAll, Copy, Move } kind = Kind::None;
  TMoveKey move = TMoveKey::Left;
  bool operator==(const TKeyCommand&) const = default;
};
TKeyCommand KeyCommand(uint32_t virtualKey, bool ctrl);

}  // namespace pictara::textview

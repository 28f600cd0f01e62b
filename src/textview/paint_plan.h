// What the text view paints for a paint rectangle: only the rows that intersect it, each cut into
// runs of one display class and one selection state with their x positions, so the window code
// only sets colours and draws text. Also the reverse: which text position a mouse point hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textview/highlight_cache.h"
#include "textview/selection.h"
#include "textview/wrap_layout.h"

namespace pictara::textview {

struct TViewGeometry {
  int32_t rowHeight = 16;     // pixels, the font's line height
  int32_t gutterWidth = 0;    // the line-number gutter at the left; 0: none
  int32_t textMargin = 2;     // blank pixels between gutter and text
  size_t topRow = 0;          // the row shown at y = 0
  int32_t scrollX = 0;        // pixels scrolled to the right (no word wrap)
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t TextLeft() const { return gutterWidth + textMargin; }
};

// A run starts no further left than the row's checkpoint before the client area: the columns of a
// long row before that are neither in the plan nor measured.
struct TPaintRun {
  uint32_t start = 0;  // columns of the line, [start, end)
  uint32_t end = 0;
  int32_t x = 0;       // client x of the run's first character
  const THighlighterAttribute* attribute = nullptr;  // null: plain text
  bool selected = false;
};

struct TPaintRow {
  int32_t top = 0;  // client y
  size_t row = 0;
  uint32_t line = 0;
  uint32_t start = 0;  // columns of the line shown in the row
  uint32_t end = 0;
  bool firstOfLine = false;   // the gutter shows the line number (line + 1) only here
  int32_t textEndX = 0;       // client x after the row's last character
  bool breakSelected = false; // the selection goes on past the line's end: mark after the text
  std::vector<TPaintRun> runs;  // only the runs that can be visible horizontally
};

struct TPaintPlan {
  std::vector<TPaintRow> rows;
  int32_t blankTop = 0;  // from here down to the paint rectangle's bottom there is no text
};

// Rows intersecting [paintTop, paintBottom) in client pixels.
TPaintPlan PlanPaint(TWrapLayout& layout, THighlightCache& highlight, const TSelection& sel,
                     const TViewGeometry& view, int32_t paintTop, int32_t paintBottom);

// Width of the gutter for a text of lineCount lines: room for the longest number (at least two
// digits) and a little padding.
int32_t GutterWidth(size_t lineCount, int32_t digitWidth);

// The text position under a client point (above/below the text: first/last row; left of the text:
// column 0 of the row).
TTextPos HitTest(TWrapLayout& layout, const TViewGeometry& view, int32_t x, int32_t y);

// Whether a row of one of the lines is in the client area (rows of lines painted from provisional
// highlighting and found different since: the view paints again only then).
bool ShowsAnyLine(TWrapLayout& layout, const TViewGeometry& view, const std::vector<size_t>& lines);

// Rows that fit in the client area (at least 1), for PageUp/PageDown and scrolling.
int PageRows(const TViewGeometry& view);

// The scroll position after the caret moved to pos: the least scrolling that shows its row
// (topRow) and, without word wrap, its column with a little room on either side (scrollX).
struct TScrollPos {
  size_t topRow = 0;
  int32_t scrollX = 0;
  bool operator==(const TScrollPos&) const = default;
};
TScrollPos ScrollToShow(TWrapLayout& layout, const TViewGeometry& view, TTextPos pos);

// The units of a run that a paint draws: those wholly left of the client area are skipped (scrolled
// out), none is drawn that starts right of it. draw(i, x, advance) is called for each in order, x
// being its client x (a TAB advances to its stop counted from the row's start at rowLeft).
struct TDrawnUnits {
  bool any = false;    // nothing to draw when false
  int32_t startX = 0;  // client x of the first unit drawn
  int32_t endX = 0;    // client x after the last
};
template <class Draw>
TDrawnUnits ForDrawnUnits(TCharWidths& widths, std::u16string_view line, const TPaintRun& run, int32_t rowLeft,
                          int32_t clientWidth, Draw&& draw) {
  TDrawnUnits out;
  int32_t x = run.x;
  int32_t rel = run.x - rowLeft;
  out.startX = x;
  for (uint32_t i = run.start; i < run.end && x <= clientWidth; ++i) {
    const int32_t adv = widths.Advance(line, i, rel);
    if (x + adv < 0 && !out.any) {
      x += adv;
      rel += adv;
      out.startX = x;
      continue;
    }
    draw(i, x, adv);
    out.any = true;
    x += adv;
    rel += adv;
  }
  out.endX = x;
  return out;
}

}  // namespace pictara::textview

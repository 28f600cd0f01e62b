/*
 * Turns the wrap layout, highlight cache, selection and view geometry into what a paint or a click
 * needs. PlanPaint walks down from the first row the paint rectangle touches, limits each row to
 * columns that can be visible, asks the cache for their tokens and cuts them at the selection's
 * ends into runs with client x positions. HitTest and ScrollToShow map between pixels and text
 * positions through the same layout, and ShowsAnyLine tells whether corrected highlighting needs a
 * repaint.
 */
#include "textview/paint_plan.h"

#include <algorithm>

namespace pictara::textview {

TPaintPlan PlanPaint(TWrapLayout& layout, THighlightCache& highlight, const TSelection& sel,
                     const TViewGeometry& view, int32_t paintTop, int32_t paintBottom) {
  TPaintPlan plan;
  // At least 1 so the divisions by row height never divide by zero.
  const int32_t rowHeight = std::max(1, view.rowHeight);
  paintTop = std::max(0, paintTop);
  // With no row planned, blankTop stays at paintTop: the whole rectangle is blank.
  plan.blankTop = paintTop;
  if (paintBottom <= paintTop) return plan;
  const TTextModel& model = layout.Model();
  TCharWidths& widths = layout.Widths();
  const int32_t left = view.TextLeft() - view.scrollX;
  const int32_t visibleRight = view.clientWidth;
  std::vector<TTokenSpan> spans;

  // Example: rowHeight 16, paintTop 40: first = topRow + 2, the row covering y 32 to 47.
  const size_t first = view.topRow + static_cast<size_t>(paintTop / rowHeight);
  for (size_t r = first;; ++r) {
    const int64_t top = static_cast<int64_t>(r - view.topRow) * rowHeight;
    if (top >= paintBottom) break;
    TRow row;
    // No row there: past the text, and the rest of the rectangle stays blank.
    if (!layout.RowAt(r, row)) break;
    TPaintRow out;
    out.top = static_cast<int32_t>(top);
    out.row = r;
    out.line = row.line;
    out.start = row.start;
    out.end = row.end;
    out.firstOfLine = row.start == 0;
    const TColumnRange selCols = SelectedColumns(model, sel, row.line);
    // The line break shows selected when this row ends the line and the selection starts at or
    // before its end and goes past it.
    out.breakSelected = row.end == model.LineLength(row.line) && selCols.to > row.end && selCols.from <= row.end;

    const std::u16string_view line = model.Line(row.line);
    // Columns right of the client area are neither measured nor scanned, and those far left of it
    // are skipped from the row's nearest checkpoint (a long line without word wrap costs only
    // what is visible). Every character before `from` ends left of x = 0, where the window
    // would skip it anyway.
    const TColumnX from = layout.CheckpointAtX(row, -left - 1);
    uint32_t visibleEnd = from.col;
    // Stops at the first character starting right of the client width; visibleEnd is one past the
    // last one starting at or before it.
    for (int32_t vx = from.x; visibleEnd < row.end && left + vx <= visibleRight; ++visibleEnd) {
      vx += widths.Advance(line, visibleEnd, vx);
    }
    // A low surrogate after the stop completes the pair just measured, so the pair is never split.
    if (visibleEnd < row.end && line[visibleEnd] >= 0xDC00 && line[visibleEnd] <= 0xDFFF) ++visibleEnd;
    highlight.Tokens(row.line, spans, from.col, visibleEnd);
    int32_t x = from.x;  // from the row's start
    uint32_t col = from.col;
    for (const TTokenSpan& span : spans) {
      if (span.end <= from.col) continue;
      if (span.start >= row.end || left + x > visibleRight) break;
      uint32_t a = std::max(span.start, from.col);
      const uint32_t b = std::min(span.end, visibleEnd);
      // Each piece has one attribute and one selection state: a selected piece ends at selCols.to,
      // an unselected one at selCols.from if that lies ahead.
      while (a < b && left + x <= visibleRight) {
        // Cut at the selection's ends.
        const bool inSel = a >= selCols.from && a < selCols.to;
        uint32_t cut = b;
        if (inSel && selCols.to < cut) cut = selCols.to;
        if (!inSel && selCols.from > a && selCols.from < cut) cut = selCols.from;
        const int32_t runX = x;
        // col carries on across spans, which come without gaps.
        for (; col < cut; ++col) x += widths.Advance(line, col, x);
        // A piece ending left of x = 0 is measured, to advance x, but not planned.
        if (left + x >= 0) out.runs.push_back(TPaintRun{a, cut, left + runX, span.attribute, inSel});
        a = cut;
      }
    }
    // Measuring stopped before the row's end: the text goes on past the right edge.
    out.textEndX = col >= row.end ? left + x : visibleRight + 1;
    plan.rows.push_back(std::move(out));
    // top is 64-bit, so the row's bottom is clamped into int32_t.
    plan.blankTop = static_cast<int32_t>(std::min<int64_t>(top + rowHeight, INT32_MAX));
  }
  return plan;
}

int32_t GutterWidth(size_t lineCount, int32_t digitWidth) {
  int digits = 1;
  // Example: 12345 lines give 5 digits, 7 * digitWidth with padding; up to 99 lines give the
  // two-digit minimum.
  for (size_t n = lineCount; n >= 10; n /= 10) ++digits;
  digits = std::max(digits, 2);
  return digits * digitWidth + 2 * digitWidth;
}

TTextPos HitTest(TWrapLayout& layout, const TViewGeometry& view, int32_t x, int32_t y) {
  const TTextModel& model = layout.Model();
  if (model.LineCount() == 0) return {};
  const int32_t rowHeight = std::max(1, view.rowHeight);
  // y < 0 means the row just above the view; with topRow 0 there is none, so the first position.
  const int64_t rel = y < 0 ? -1 : y / rowHeight;
  if (rel < 0 && view.topRow == 0) return {};
  size_t r = rel < 0 ? view.topRow - 1 : view.topRow + static_cast<size_t>(rel);
  TRow row;
  // No row at that index: the point is below the text, so the end of the last line.
  if (!layout.RowAt(r, row)) {
    const auto last = static_cast<uint32_t>(model.LineCount() - 1);
    return {last, model.LineLength(last)};
  }
  const int32_t tx = x - view.TextLeft() + view.scrollX;
  // tx is x within the row's text with scrolling added; at or left of the text start the row's
  // first column.
  return ClampPos(model, {row.line, tx <= 0 ? row.start : layout.ColumnAtX(row, tx)});
}

bool ShowsAnyLine(TWrapLayout& layout, const TViewGeometry& view, const std::vector<size_t>& lines) {
  if (lines.empty()) return false;
  TRow first, last;
  if (!layout.RowAt(view.topRow, first)) return false;
  // The last row that shows, at least partly; the text may end before it.
  size_t bottom = view.topRow + static_cast<size_t>(PageRows(view));
  while (bottom > view.topRow && !layout.RowAt(bottom, last)) --bottom;
  // No row exists past topRow, so only the top row shows.
  if (bottom == view.topRow) last = first;
  // Rows run in line order, so a line shows when it lies between the lines of the first and last
  // shown rows.
  return std::any_of(lines.begin(), lines.end(), [&](size_t line) { return line >= first.line && line <= last.line; });
}

int PageRows(const TViewGeometry& view) { return std::max(1, view.clientHeight / std::max(1, view.rowHeight)); }

TScrollPos ScrollToShow(TWrapLayout& layout, const TViewGeometry& view, TTextPos pos) {
  TScrollPos out{view.topRow, view.scrollX};
  if (layout.Model().LineCount() == 0) return {};
  pos = ClampPos(layout.Model(), pos);
  const size_t row = layout.RowOf(pos.line, pos.col);
  const auto page = static_cast<size_t>(PageRows(view));
  // The least scrolling: the row becomes the first one shown, or the last full one.
  if (row < out.topRow) out.topRow = row;
  else if (row >= out.topRow + page) out.topRow = row - page + 1;
  if (layout.Wrapping()) {
    // With word wrap nothing scrolls sideways.
    out.scrollX = 0;
    return out;
  }
  TRow r;
  if (!layout.RowAt(row, r)) return out;
  const int32_t x = layout.ColumnX(r, pos.col);
  const int32_t textWidth = std::max(1, view.clientWidth - view.TextLeft());
  // At most a quarter of the text width or four spaces. Example: text width 400, space 8: room 32;
  // x = 500 at scrollX 0 passes 368, so scrollX becomes 132.
  const int32_t room = std::min(textWidth / 4, 4 * std::max(1, layout.Widths().Width(U' ')));
  if (x < out.scrollX + room) out.scrollX = std::max(0, x - room);
  else if (x > out.scrollX + textWidth - room) out.scrollX = x - textWidth + room;
  return out;
}

}  // namespace pictara::textview

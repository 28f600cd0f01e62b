#include "textview/text_view.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace pictara::textview {

TTextView::TTextView()
    : widths_(std::make_unique<TCharWidths>([](char32_t) { return 8; })),
      layout_(std::make_unique<TWrapLayout>(model_, *widths_)) {}

void TTextView::SetFont(TCharWidthFn measure, int32_t rowHeight) {
  view_.rowHeight = std::max<int32_t>(1, rowHeight);
  widths_ = std::make_unique<TCharWidths>(std::move(measure));
  layout_ = std::make_unique<TWrapLayout>(model_, *widths_);
  // A new layout numbers its rows afresh: the top row is taken over by the next Relayout.
  topGeneration_ = layout_->Generation();
  layoutStale_ = true;
  digitWidth_ = std::max(1, widths_->Width(U'0'));
  view_.textMargin = std::max(2, digitWidth_ / 2);
}

void TTextView::TextChanged() {
  sel_ = {};
  view_.topRow = 0;
  topGeneration_ = layout_->Generation();
  view_.scrollX = 0;
  cache_.Invalidate(0);
  layoutStale_ = true;
}

void TTextView::Relayout(int32_t clientWidth, int32_t clientHeight) {
  view_.gutterWidth = GutterWidth(model_.LineCount(), digitWidth_);
  view_.clientWidth = clientWidth;
  view_.clientHeight = clientHeight;
  const int32_t wrapWidth =
      wordWrap_ ? std::max(digitWidth_, view_.clientWidth - view_.TextLeft() - view_.textMargin) : 0;
  // The rows stay valid while the text, the font and the wrap width do (a new height, the second
  // call of a wrap switch): laying them out again would cost as much as the first time.
  if (layoutStale_ || wrapWidth != layout_->WrapWidth()) {
    KeepTop();
    view_.topRow = layout_->Rewrap(wrapWidth, view_.topRow);
    topGeneration_ = layout_->Generation();
    layoutStale_ = false;
  }
}

bool TTextView::SetWordWrap(bool on) {
  if (on == wordWrap_) return false;
  wordWrap_ = on;
  view_.scrollX = 0;
  return true;
}

void TTextView::KeepTop() {
  if (topGeneration_ == layout_->Generation()) return;
  view_.topRow = layout_->Renumbered(view_.topRow, topGeneration_);
  topGeneration_ = layout_->Generation();
}

TIdleStep TTextView::IdleStep() {
  KeepTop();
  const bool laidOut = layout_->Complete();
  if (!laidOut) {
    layout_->Step(kLayoutStepUnits);
  } else {
    layout_->StepCheckpoints(kLayoutStepUnits * 4);
  }
  // Highlighting ahead goes on beside the layout: rows painted from a provisional start are
  // checked as soon as the exact states reach them, and painted again only if they were wrong.
  cache_.Step(kHighlightStepUnits);
  const size_t top = view_.topRow;
  KeepTop();  // the rows from the top may have met the far run
  bool repaint = view_.topRow != top;
  const std::vector<size_t> corrected = cache_.TakeCorrections();
  if (!repaint && !corrected.empty()) repaint = ShowsAnyLine(*layout_, view_, corrected);
  TIdleStep step;
  step.done = IdleDone();
  // While the layout grows the row count is an estimate that changes with every step.
  step.update.scrollBars = !laidOut || repaint;
  step.update.repaint = repaint;
  return step;
}

bool TTextView::IdleDone() const {
  return layout_->Complete() && layout_->CheckpointsComplete() && cache_.Complete();
}

int32_t TTextView::MaxScrollX() const {
  if (wordWrap_) return 0;
  const int64_t width = static_cast<int64_t>(model_.LongestLine()) * digitWidth_ + view_.TextLeft() + digitWidth_;
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(0, width - view_.clientWidth), INT32_MAX / 2));
}

TScrollRange TTextView::Range() const {
  TScrollRange range;
  range.rows = std::max<size_t>(1, layout_->RowCount());
  range.pageRows = static_cast<size_t>(PageRows(view_));
  range.maxScrollX = MaxScrollX();
  range.pageWidth = std::max(1, view_.clientWidth - view_.TextLeft());
  range.columnStep = digitWidth_ * 4;
  return range;
}

TScrollRange TTextView::ScrollBarRange() {
  const TScrollRange range = Range();
  const TScrollPos clamped = ClampScroll({view_.topRow, view_.scrollX}, range);
  view_.topRow = clamped.topRow;
  view_.scrollX = clamped.scrollX;
  return range;
}

TViewUpdate TTextView::ScrollTo(TScrollPos pos) {
  pos = ClampScroll(pos, Range());
  topGeneration_ = layout_->Generation();
  if (pos.topRow == view_.topRow && pos.scrollX == view_.scrollX) return {};
  view_.topRow = pos.topRow;
  view_.scrollX = pos.scrollX;
  return {true, true};
}

TViewUpdate TTextView::ScrollBar(bool vertical, TScrollBarCode code, int32_t thumb) {
  KeepTop();
  return ScrollTo(ScrollBarCommand({view_.topRow, view_.scrollX}, vertical, code, thumb, Range()));
}

TViewUpdate TTextView::Wheel(int32_t delta) {
  KeepTop();
  const TWheelScroll wheel = WheelCommand({view_.topRow, view_.scrollX}, wheelRest_, delta, Range());
  wheelRest_ = wheel.rest;
  return ScrollTo(wheel.pos);
}

TViewUpdate TTextView::ShowCaret() {
  KeepTop();
  return ScrollTo(ScrollToShow(*layout_, view_, sel_.caret));
}

TViewUpdate TTextView::MoveCaret(TMoveKey key, bool shift) {
  KeepTop();
  TViewUpdate update;
  const TSelection next = textview::MoveCaret(sel_, model_, *layout_, key, shift, PageRows(view_));
  if (!(next == sel_)) {
    sel_ = next;
    update.repaint = true;
  }
  const TViewUpdate shown = ShowCaret();
  return {shown.scrollBars, update.repaint || shown.repaint};
}

void TTextView::Press(int32_t x, int32_t y, bool shift) {
  dragging_ = true;
  KeepTop();
  sel_ = Click(sel_, model_, HitTest(*layout_, view_, x, y), shift);
}

TViewUpdate TTextView::DragTo(int32_t x, int32_t y) {
  if (!dragging_) return {};
  KeepTop();
  const TSelection next = textview::DragTo(sel_, model_, HitTest(*layout_, view_, x, y));
  if (next == sel_) return {};
  sel_ = next;
  const TViewUpdate shown = ShowCaret();
  return {shown.scrollBars, true};
}

bool TTextView::Release() { return std::exchange(dragging_, false); }

void TTextView::SelectAll() { sel_ = textview::SelectAll(model_); }

std::u16string TTextView::SelectedText() const {
  return sel_.Empty() ? std::u16string() : textview::SelectedText(model_, sel_);
}

TPaintPlan TTextView::Plan(int32_t paintTop, int32_t paintBottom) {
  KeepTop();
  return PlanPaint(*layout_, cache_, sel_, view_, paintTop, paintBottom);
}

}  // namespace pictara::textview

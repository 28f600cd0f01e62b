// The read-only text view apart from its window: the text, its rows, highlighting, selection and
// scroll position, and what the view's commands and idle work do to them. The Win32 control and
// the Qt widget each hold one, measure with their font, paint the plan it gives, run the idle timer
// and set their scroll bars; every decision is taken here and answered as a plain result (whether
// to set the scroll bars again, to paint again, whether the idle work is done).
//
// Row numbers change under the view when the layout's far run meets the rows laid out from the
// top: the view keeps its top row with the layout's numbering it was taken at, and brings it to
// the current numbering before anything reads or changes the position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "textview/highlight_cache.h"
#include "textview/paint_plan.h"
#include "textview/selection.h"
#include "textview/text_model.h"
#include "textview/view_commands.h"
#include "textview/wrap_layout.h"

namespace pictara::textview {

// What a call changed for the window: the scroll bars to be set again from ScrollBarRange(), the
// client area to be painted again.
struct TViewUpdate {
  bool scrollBars = false;
  bool repaint = false;
  bool operator==(const TViewUpdate&) const = default;
};

// The result of one idle step; done: no idle work is left (the timer can stop).
struct TIdleStep {
  TViewUpdate update;
  bool done = false;
  bool operator==(const TIdleStep&) const = default;
};

class TTextView {
 public:
  // Idle work runs a step every kIdleIntervalMs while IdleDone() is false.
  static constexpr int kIdleIntervalMs = 10;
  // Text laid out, or checked for checkpoints (four times as much), per idle step.
  static constexpr size_t kLayoutStepUnits = 256 * 1024;
  // Highlighting is cheaper per character than laying out: a few milliseconds a step.
  static constexpr size_t kHighlightStepUnits = 1024 * 1024;

  // Measures 8 pixels a character until SetFont.
  TTextView();
  TTextView(const TTextView&) = delete;
  TTextView& operator=(const TTextView&) = delete;

  // The window's font: its character widths and row height. The rows are laid out again at the
  // next Relayout.
  void SetFont(TCharWidthFn measure, int32_t rowHeight);

  // The text: change it through Model(), then call TextChanged (selection and scrolling start
  // over) and then Relayout.
  TTextModel& Model() { return model_; }
  const TTextModel& Model() const { return model_; }
  void TextChanged();

  // After a size, font, wrap or text change, with the client area's size: the gutter, and the rows
  // laid out again when the text, the font or the wrap width changed (keeping the top row's text).
  // The window then starts the idle steps, sets its scroll bars and paints again.
  void Relayout(int32_t clientWidth, int32_t clientHeight);

  // False when nothing changed. Sideways scrolling starts over; the window then changes its
  // scroll bars, calls Relayout and ShowCaret.
  bool SetWordWrap(bool on);
  bool WordWrap() const { return wordWrap_; }
  // Null: plain text. The window then starts the idle steps and paints again.
  void SetHighlighter(TTextHighlighter* highlighter) { cache_.SetHighlighter(highlighter); }
  TTextHighlighter* Highlighter() const { return cache_.Highlighter(); }

  // One step of the idle work: the layout below the visible rows (or the checkpoints of long
  // lines once it is complete) and highlighting ahead. Paints again only when the top row was
  // renumbered or a line painted in provisional colours and now corrected is visible; sets the
  // scroll bars again while the row count is still an estimate.
  TIdleStep IdleStep();
  bool IdleDone() const;

  // The position brought into what can be shown, and the range for the scroll bars.
  TScrollRange ScrollBarRange();
  // A scroll-bar command (thumb: where the thumb is dragged to, Thumb only), a wheel turn.
  TViewUpdate ScrollBar(bool vertical, TScrollBarCode code, int32_t thumb);
  TViewUpdate Wheel(int32_t delta);
  // Scrolls as little as shows the caret.
  TViewUpdate ShowCaret();

  // A cursor key (Shift: the selection extends), the caret then shown.
  TViewUpdate MoveCaret(TMoveKey key, bool shift);
  // The left button pressed at a client point (Shift: the selection extends) starts a drag; the
  // mouse moved with it down; the button released (true when a drag was going on).
  void Press(int32_t x, int32_t y, bool shift);
  TViewUpdate DragTo(int32_t x, int32_t y);
  bool Release();
  void SelectAll();
  const TSelection& Selection() const { return sel_; }
  // The selected text for the clipboard (empty: nothing selected).
  std::u16string SelectedText() const;

  // The rows intersecting [paintTop, paintBottom) of the client area, for painting.
  TPaintPlan Plan(int32_t paintTop, int32_t paintBottom);
  // What is shown: the top row (in the numbering of the last call) and the client geometry.
  const TViewGeometry& Geometry() const { return view_; }
  TCharWidths& Widths() { return *widths_; }
  int32_t DigitWidth() const { return digitWidth_; }

 private:
  // The top row under the layout's current numbering (rows renumbered since it was taken).
  void KeepTop();
  TScrollRange Range() const;
  int32_t MaxScrollX() const;
  // Clamped into Range(); the position is in the current numbering.
  TViewUpdate ScrollTo(TScrollPos pos);

  TTextModel model_;
  std::unique_ptr<TCharWidths> widths_;
  std::unique_ptr<TWrapLayout> layout_;
  THighlightCache cache_{model_};
  TSelection sel_;
  TViewGeometry view_;
  int32_t digitWidth_ = 8;
  bool wordWrap_ = false;
  bool layoutStale_ = true;   // the text or the font changed since the rows were laid out
  bool dragging_ = false;
  int32_t wheelRest_ = 0;     // wheel turn short of a notch, kept for the next one
  size_t topGeneration_ = 0;  // the layout's numbering view_.topRow belongs to
};

}  // namespace pictara::textview

// The read-only text view in Qt (the source window of the Linux library): a line-number gutter,
// word wrap on or off, mouse and keyboard selection, Ctrl+C / Ctrl+A, a context menu with "Copy"
// and "Select All", and a highlighter hook. The Win32 control's twin: what it shows and where is
// decided by the same portable parts (text model, wrap layout, highlight cache, selection, paint
// plan, view commands); this widget paints the plan with QPainter and turns events into their calls.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRawFont>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>

#include "textview/highlight_cache.h"
#include "textview/paint_plan.h"
#include "textview/selection.h"
#include "textview/text_model.h"
#include "textview/view_commands.h"
#include "textview/wrap_layout.h"

namespace pictara {

class TTextViewQt final : public QAbstractScrollArea {
 public:
  // pixelHeight: the character height of the window the view sits in.
  TTextViewQt(QWidget* parent, int pixelHeight);
  ~TTextViewQt() override;

  // The text: change it through Model(), then call TextChanged (selection and scrolling start over).
  textview::TTextModel& Model() { return model_; }
  const textview::TTextModel& Model() const { return model_; }
  void TextChanged();

  void SetWordWrap(bool on);  // scroll bars: vertical only while wrapping, both otherwise
  bool WordWrap() const { return wordWrap_; }
  void SetHighlighter(TTextHighlighter* highlighter);  // null: plain text
  TTextHighlighter* Highlighter() const { return cache_.Highlighter(); }

  bool SelectionEmpty() const { return sel_.Empty(); }
  const textview::TSelection& Selection() const { return sel_; }
  void CopyToClipboard();
  void SelectAll();

  // What is shown: the first row at the top and the geometry the last paint used.
  const textview::TViewGeometry& Geometry() const { return view_; }
  // The rows of the client area as the next paint draws them (for tests and the timing program).
  textview::TPaintPlan PlanVisible();
  // Paints done so far (the timing program checks that a step was painted).
  uint64_t PaintCount() const { return paints_; }
  // Idle work (layout below the visible rows, checkpoints, highlighting ahead) is finished.
  bool IdleDone() const;

  // Where exceptions from the view's events go.
  std::function<void(const std::exception&)> onError;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int, int) override {}

 private:
  void MakeFonts(int pixelHeight);
  void Relayout();  // after a size, font, wrap or text change
  void UpdateScrollBars();
  textview::TScrollRange Range() const;
  void ScrollTo(textview::TScrollPos pos);  // clamped into Range()
  void ShowCaret();
  void ScrollBarMoved(bool vertical, int value);
  void IdleStep();
  // The top row under the layout's current numbering (rows renumbered since it was taken).
  void KeepTop();
  void StartIdleSteps();
  int32_t MaxScrollX() const;
  void Guard(const std::function<void()>& body);

  QFont fonts_[4];  // plain, bold, italic, bold italic
  QRawFont rawFonts_[4];
  int ascent_ = 12;
  int32_t digitWidth_ = 8;
  bool wordWrap_ = false;
  bool layoutStale_ = true;
  bool dragging_ = false;
  bool applying_ = false;  // scroll bars set by program
  int32_t wheelRest_ = 0;
  uint64_t paints_ = 0;
  size_t topGeneration_ = 0;  // the layout's numbering view_.topRow belongs to
  QTimer idle_;

  textview::TTextModel model_;
  std::unique_ptr<textview::TCharWidths> widths_;
  std::unique_ptr<textview::TWrapLayout> layout_;
  textview::THighlightCache cache_{model_};
  textview::TSelection sel_;
  textview::TViewGeometry view_;
};

}  // namespace pictara

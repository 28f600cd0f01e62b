// The read-only text view in Qt (the source window of the Linux library): a line-number gutter,
// word wrap on or off, mouse and keyboard selection, Ctrl+C / Ctrl+A, a context menu with "Copy"
// and "Select All", and a highlighter hook. The Win32 control's twin: what it shows and where is
// decided by the same portable view (TTextView: text, rows, highlighting, selection, scrolling, idle
// work); this widget measures with its font, paints the plan with QPainter, runs the idle timer,
// sets the scroll bars and turns events into calls.
#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRawFont>
#include <QTimer>

#include <exception>
#include <functional>

#include "textview/text_view.h"

namespace pictara {

class TTextViewQt final : public QAbstractScrollArea {
 public:
  // pixelHeight: the character height of the window the view sits in.
  TTextViewQt(QWidget* parent, int pixelHeight);
  ~TTextViewQt() override;

  // The text: change it through Model(), then call TextChanged (selection and scrolling start over).
  textview::TTextModel& Model() { return core_.Model(); }
  const textview::TTextModel& Model() const { return core_.Model(); }
  void TextChanged();

  void SetWordWrap(bool on);  // scroll bars: vertical only while wrapping, both otherwise
  bool WordWrap() const { return core_.WordWrap(); }
  void SetHighlighter(TTextHighlighter* highlighter);  // null: plain text
  TTextHighlighter* Highlighter() const { return core_.Highlighter(); }

  bool SelectionEmpty() const { return core_.Selection().Empty(); }
  const textview::TSelection& Selection() const { return core_.Selection(); }
  void CopyToClipboard();
  void SelectAll();

  // What is shown: the first row at the top and the geometry the last paint used.
  const textview::TViewGeometry& Geometry() const { return core_.Geometry(); }
  // The rows of the client area as the next paint draws them (for tests and the timing program).
  textview::TPaintPlan PlanVisible();
  // Paints done so far (the timing program checks that a step was painted).
  uint64_t PaintCount() const { return paints_; }
  // Idle work (layout below the visible rows, checkpoints, highlighting ahead) is finished.
  bool IdleDone() const { return core_.IdleDone(); }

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
  void Apply(textview::TViewUpdate update);  // scroll bars set again, painted again
  void ScrollBarMoved(bool vertical, int value);
  void IdleStep();
  void StartIdleSteps();
  void Guard(const std::function<void()>& body);

  QFont fonts_[4];  // plain, bold, italic, bold italic
  QRawFont rawFonts_[4];
  int ascent_ = 12;
  bool applying_ = false;  // scroll bars set by program
  uint64_t paints_ = 0;
  QTimer idle_;
  textview::TTextView core_;
};

}  // namespace pictara

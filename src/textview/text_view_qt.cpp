/*
 * Puts the platform-free text view on a Qt scroll area. Mouse, key, wheel, scroll-bar, resize and
 * timer events go to core_, and the TViewUpdate each call returns says whether to set the scroll
 * bars again and whether to repaint. A timer runs the core's idle steps until it reports them
 * done, and is started again after changes that can leave work. Painting asks core_ for a plan of
 * the rows in the dirty rectangle and draws each run's glyphs at the measured positions, then the
 * gutter over them. Event handlers run their work through Guard, which hands a std::exception to
 * onError.
 */
#include "textview/text_view_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <string>

#include "platform/input_qt.h"

namespace pictara {

using namespace textview;

namespace {

// TColor holds red in its low byte, then green, then blue; any higher bits are dropped.
QColor ToQColor(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

TTextViewQt::TTextViewQt(QWidget* parent, int pixelHeight) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::StyledPanel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  viewport()->setCursor(Qt::IBeamCursor);
  // With opaque painting Qt does not clear the viewport first, so paintEvent fills the dirty
  // rectangle itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The fonts come first because they give core_ the character widths and row height that the
  // Relayout at the end needs.
  MakeFonts(pixelHeight);
  // Idle work: the layout below the visible rows, checkpoints and highlighting ahead.
  idle_.setInterval(TTextView::kIdleIntervalMs);
  // Each tick runs one idle step. An exception from a step is reported through Guard instead of
  // leaving the timer slot.
  QObject::connect(&idle_, &QTimer::timeout, this, [this] { Guard([&] { IdleStep(); }); });
  // Every change of a bar's value, whether from a drag, an arrow or a page click, reaches
  // ScrollBarMoved. Changes made by UpdateScrollBars are filtered out there.
  QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this](int value) { ScrollBarMoved(true, value); });
  QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
                   [this](int value) { ScrollBarMoved(false, value); });
  Relayout();
}

TTextViewQt::~TTextViewQt() = default;

void TTextViewQt::MakeFonts(int pixelHeight) {
  // A fixed-pitch face, as the Win32 view's Courier New: columns line up in the source.
  QFont plain = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  plain.setStyleHint(QFont::Monospace);
  plain.setFixedPitch(true);
  // When the system's fixed font does not report fixed pitch, the generic monospace family is
  // asked for instead.
  if (!QFontInfo(plain).fixedPitch()) plain.setFamily(QStringLiteral("monospace"));
  plain.setPixelSize(std::max(1, pixelHeight));
  plain.setKerning(false);
  // Four variants indexed by style: bit 0 is bold and bit 1 italic, so index 3 is bold italic.
  // paintEvent picks from fonts_ and rawFonts_ with the same bits.
  for (int i = 0; i < 4; ++i) {
    fonts_[i] = plain;
    fonts_[i].setBold((i & 1) != 0);
    fonts_[i].setItalic((i & 2) != 0);
    rawFonts_[i] = QRawFont::fromFont(fonts_[i]);
  }
  const QFontMetrics metrics(fonts_[0]);
  ascent_ = metrics.ascent();
  // The measurer holds a copy of the regular face's metrics, so bold and italic runs are laid out
  // with the regular widths. paintEvent places their glyphs at those widths.
  core_.SetFont(
      [metrics](char32_t c) -> int32_t {
        if (c < 0x10000) return metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
        const char32_t one[1] = {c};
        // A code point above the BMP is measured as the two-unit string it makes.
        return metrics.horizontalAdvance(QString::fromUcs4(one, 1));
      },
      metrics.height());
}

void TTextViewQt::TextChanged() {
  core_.TextChanged();
  Relayout();
}

void TTextViewQt::SetWordWrap(bool on) {
  // When wrapping is on there is no sideways scrolling, so the horizontal bar is hidden. Relayout
  // must come before ShowCaret, because the caret's row is only known under the new wrap width.
  if (!core_.SetWordWrap(on)) return;
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  Relayout();
  Apply(core_.ShowCaret());
}

void TTextViewQt::SetHighlighter(TTextHighlighter* highlighter) {
  core_.SetHighlighter(highlighter);
  // A new highlighter leaves lines to colour, so the idle work may have to resume.
  StartIdleSteps();
  viewport()->update();
}

void TTextViewQt::Relayout() {
  core_.Relayout(viewport()->width(), viewport()->height());
  StartIdleSteps();
  UpdateScrollBars();
  viewport()->update();
}

void TTextViewQt::StartIdleSteps() {
  // Starting an active timer again would restart its interval, so it is started only when it is
  // stopped and work is left.
  if (!core_.IdleDone() && !idle_.isActive()) idle_.start();
}

void TTextViewQt::IdleStep() {
  const TIdleStep step = core_.IdleStep();
  if (step.done) idle_.stop();
  Apply(step.update);
}

void TTextViewQt::UpdateScrollBars() {
  const TScrollRange range = core_.ScrollBarRange();
  const TViewGeometry& view = core_.Geometry();
  // While this flag is set, the valueChanged signals from setRange and setValue are ignored.
  // Otherwise the core's own position would come back to it as a thumb move.
  applying_ = true;
  QScrollBar* v = verticalScrollBar();
  // The maximum is the last top row that still fills a page: 100 rows with 30 per page give 0 to
  // 70, and fewer rows than a page give 0 to 0. It is clamped because QScrollBar takes an int.
  const size_t lastTop = range.rows > range.pageRows ? range.rows - range.pageRows : 0;
  v->setRange(0, static_cast<int>(std::min<size_t>(lastTop, INT32_MAX)));
  v->setPageStep(static_cast<int>(range.pageRows));
  v->setSingleStep(1);
  v->setValue(static_cast<int>(std::min<size_t>(view.topRow, INT32_MAX)));
  if (!core_.WordWrap()) {
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, range.maxScrollX);
    h->setPageStep(range.pageWidth);
    h->setSingleStep(range.columnStep);
    h->setValue(view.scrollX);
  }
  applying_ = false;
}

void TTextViewQt::Apply(TViewUpdate update) {
  if (update.scrollBars) UpdateScrollBars();
  if (update.repaint) viewport()->update();
}

void TTextViewQt::ScrollBarMoved(bool vertical, int value) {
  if (applying_) return;
  // The value is absolute whatever moved it, so every change goes to the core as a thumb position.
  Guard([&] { Apply(core_.ScrollBar(vertical, TScrollBarCode::Thumb, value)); });
}

void TTextViewQt::CopyToClipboard() {
  if (core_.Selection().Empty()) return;
  const std::u16string text = core_.SelectedText();
  // The char16_t units go to the clipboard as UTF-16, with surrogate pairs intact.
  QApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<int>(text.size())));
}

void TTextViewQt::SelectAll() {
  core_.SelectAll();
  viewport()->update();
}

TPaintPlan TTextViewQt::PlanVisible() { return core_.Plan(0, core_.Geometry().clientHeight); }

void TTextViewQt::Guard(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& e) {
    if (onError) onError(e);
  }
}

void TTextViewQt::paintEvent(QPaintEvent* e) {
  ++paints_;
  QPainter painter(viewport());
  const QRect pr = e->rect();
  const QPalette& palette = this->palette();
  const QColor window = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
  const QColor selBack = palette.color(QPalette::Highlight), selText = palette.color(QPalette::HighlightedText);
  // The dirty rectangle is filled first. If Plan throws, the plan stays empty and only this
  // background remains.
  painter.fillRect(pr, window);

  TPaintPlan plan;
  // QRect::bottom() is the last pixel row, so adding 1 gives the half-open range that Plan takes.
  Guard([&] { plan = core_.Plan(pr.top(), pr.bottom() + 1); });
  const TViewGeometry& view = core_.Geometry();
  const TTextModel& model = core_.Model();
  TCharWidths& widths = core_.Widths();
  const int32_t digitWidth = core_.DigitWidth();
  // The x of a line's first character: the left edge of the text area, shifted by the sideways
  // scroll.
  const int32_t rowLeft = view.TextLeft() - view.scrollX;
  QString chars;
  QVector<QPointF> positions;
  for (const TPaintRow& row : plan.rows) {
    const std::u16string_view line = model.Line(row.line);
    for (const TPaintRun& run : row.runs) {
      // Each glyph goes where the layout measured it (as the Win32 view's character offsets do),
      // so that a bold run is never wider than the room the layout gave it.
      chars.clear();
      positions.clear();
      const TDrawnUnits drawn =
          ForDrawnUnits(widths, line, run, rowLeft, view.clientWidth, [&](uint32_t i, int32_t x, int32_t) {
            const char16_t c = line[i];
            // A glyph per code point: the second half of a surrogate pair has no position of its own.
            if (!(c >= 0xDC00 && c <= 0xDFFF && !chars.isEmpty() && QChar(chars.at(chars.size() - 1)).isHighSurrogate()))
              positions.push_back(QPointF(x, row.top + ascent_));
            // A tab is drawn as a blank glyph at its position.
            chars.append(c == u'\t' ? QChar(u' ') : QChar(c));
          });
      if (!drawn.any) continue;
      const THighlighterAttribute* a = run.attribute;
      const TFontStyles style = a ? a->Style : 0;
      // Selection colours override the highlighter's. An attribute colour of kNoColor falls back
      // to the palette.
      const QColor back = run.selected ? selBack : (a && a->Background != kNoColor ? ToQColor(a->Background) : window);
      const QColor fore = run.selected ? selText : (a && a->Foreground != kNoColor ? ToQColor(a->Foreground) : text);
      painter.fillRect(QRect(drawn.startX, row.top, drawn.endX - drawn.startX, view.rowHeight), back);
      painter.setPen(fore);
      const QRawFont& raw = rawFonts_[((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0)];
      QVector<quint32> glyphs = raw.glyphIndexesForString(chars);
      // positions has one entry per code point, so the glyph run is used only when the raw font
      // returned exactly that many glyphs.
      if (glyphs.size() != positions.size()) {
        // A font that maps the text otherwise: the text as one piece, where the run starts.
        painter.setFont(fonts_[((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0)]);
        painter.drawText(drawn.startX, row.top + ascent_, chars);
        continue;
      }
      QGlyphRun glyphRun;
      glyphRun.setRawFont(raw);
      glyphRun.setGlyphIndexes(glyphs);
      glyphRun.setPositions(positions);
      // The positions are absolute viewport coordinates, so the run is drawn from the origin.
      painter.drawGlyphRun(QPointF(0, 0), glyphRun);
    }
    // A selected line break shows as a block one digit wide just past the end of the line's text.
    if (row.breakSelected) painter.fillRect(QRect(row.textEndX, row.top, digitWidth, view.rowHeight), selBack);
  }

  // The gutter, over any text scrolled under it.
  if (pr.left() < view.TextLeft()) {
    // The numbers' column is filled with the button colour and the margin with the text
    // background, covering any text scrolled to the left beneath them.
    painter.fillRect(QRect(0, pr.top(), view.gutterWidth, pr.height()), palette.color(QPalette::Button));
    painter.fillRect(QRect(view.gutterWidth, pr.top(), view.textMargin, pr.height()), window);
    painter.setFont(fonts_[0]);
    painter.setPen(palette.color(QPalette::Disabled, QPalette::Text));
    for (const TPaintRow& row : plan.rows) {
      // Numbers go only on a line's first row, so wrapped continuation rows stay blank; lines
      // count from 1.
      if (!row.firstOfLine) continue;
      // The numbers are right-aligned and leave one digit's width before the margin.
      painter.drawText(QRect(0, row.top, view.gutterWidth - digitWidth, view.rowHeight),
                       Qt::AlignRight | Qt::AlignTop, QString::number(row.line + 1));
    }
  }
}

void TTextViewQt::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // Relayout reads the viewport's size, so the gutter, wrap width and scroll bars follow the new
  // size.
  Guard([&] { Relayout(); });
}

void TTextViewQt::keyPressEvent(QKeyEvent* e) {
  const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0, ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  const TKeyCommand command = KeyCommand(VirtualKeyOf(*e), ctrl);
  if (command.kind == TKeyCommand::Kind::None) {
    // Esc and the rest go on to the window (its key preview closes it on Esc).
    e->ignore();
    return;
  }
  Guard([&] {
    switch (command.kind) {
      case TKeyCommand::Kind::None: return;
      case TKeyCommand::Kind::SelectAll: SelectAll(); return;
      case TKeyCommand::Kind::Copy: CopyToClipboard(); return;
      case TKeyCommand::Kind::Move: Apply(core_.MoveCaret(command.move, shift)); return;
    }
  });
}

void TTextViewQt::wheelEvent(QWheelEvent* e) {
  Guard([&] { Apply(core_.Wheel(e->angleDelta().y())); });
}

void TTextViewQt::mousePressEvent(QMouseEvent* e) {
  // Only the left button selects; other buttons leave the focus and the selection as they are.
  if (e->button() != Qt::LeftButton) return;
  // Takes the focus so that later key commands come to this widget.
  setFocus(Qt::MouseFocusReason);
  Guard([&] {
    core_.Press(e->pos().x(), e->pos().y(), (e->modifiers() & Qt::ShiftModifier) != 0);
    // Press returns no update, so the viewport is repainted whatever changed.
    viewport()->update();
  });
}

void TTextViewQt::mouseMoveEvent(QMouseEvent* e) {
  // The core returns no update unless a press started a drag.
  Guard([&] { Apply(core_.DragTo(e->pos().x(), e->pos().y())); });
}

void TTextViewQt::mouseReleaseEvent(QMouseEvent* e) {
  // Ends the drag, so later moves no longer select.
  if (e->button() == Qt::LeftButton) core_.Release();
}

void TTextViewQt::contextMenuEvent(QContextMenuEvent* e) {
  QPoint at = e->globalPos();
  // Opened from the keyboard, the menu appears at the top left of the text area instead of at the
  // mouse.
  if (e->reason() == QContextMenuEvent::Keyboard) at = viewport()->mapToGlobal(QPoint(core_.Geometry().TextLeft(), 0));
  // menu.exec runs its own event loop, during which this widget can be destroyed; the QPointer
  // becomes null if that happens.
  QPointer<TTextViewQt> self(this);
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("Copy"));
  // Copy is enabled only while something is selected.
  copy->setEnabled(!core_.Selection().Empty());
  QAction* all = menu.addAction(QStringLiteral("Select All"));
  QAction* chosen = menu.exec(at);
  if (!self) return;  // the window went while the menu was open
  Guard([&] {
    // chosen is null when the menu is dismissed, and then neither action runs.
    if (chosen == copy) CopyToClipboard();
    if (chosen == all) SelectAll();
  });
}

void TTextViewQt::focusInEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusInEvent(e);
  viewport()->update();
}

void TTextViewQt::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  viewport()->update();
}

}  // namespace pictara

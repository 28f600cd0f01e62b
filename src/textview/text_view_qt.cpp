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

// Idle work, as in the Win32 view: the wrapped layout below the visible rows, the offset
// checkpoints of long lines, and highlighting ahead, a few milliseconds a step.
constexpr int kIdleMs = 10;
constexpr size_t kLayoutStepUnits = 256 * 1024;
constexpr size_t kHighlightStepUnits = 1024 * 1024;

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
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  MakeFonts(pixelHeight);
  idle_.setInterval(kIdleMs);
  QObject::connect(&idle_, &QTimer::timeout, this, [this] { Guard([&] { IdleStep(); }); });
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
  if (!QFontInfo(plain).fixedPitch()) plain.setFamily(QStringLiteral("monospace"));
  plain.setPixelSize(std::max(1, pixelHeight));
  plain.setKerning(false);
  for (int i = 0; i < 4; ++i) {
    fonts_[i] = plain;
    fonts_[i].setBold((i & 1) != 0);
    fonts_[i].setItalic((i & 2) != 0);
    rawFonts_[i] = QRawFont::fromFont(fonts_[i]);
  }
  const QFontMetrics metrics(fonts_[0]);
  view_.rowHeight = std::max(1, metrics.height());
  ascent_ = metrics.ascent();
  widths_ = std::make_unique<TCharWidths>([metrics](char32_t c) -> int32_t {
    if (c < 0x10000) return metrics.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    const char32_t one[1] = {c};
    return metrics.horizontalAdvance(QString::fromUcs4(one, 1));
  });
  layout_ = std::make_unique<TWrapLayout>(model_, *widths_);
  layoutStale_ = true;
  digitWidth_ = std::max(1, widths_->Width(U'0'));
  view_.textMargin = std::max(2, digitWidth_ / 2);
}

void TTextViewQt::TextChanged() {
  sel_ = {};
  view_.topRow = 0;
  topGeneration_ = layout_->Generation();
  view_.scrollX = 0;
  cache_.Invalidate(0);
  layoutStale_ = true;
  Relayout();
}

void TTextViewQt::SetWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
  view_.scrollX = 0;
  Relayout();
  ShowCaret();
}

void TTextViewQt::SetHighlighter(TTextHighlighter* highlighter) {
  cache_.SetHighlighter(highlighter);
  StartIdleSteps();
  viewport()->update();
}

void TTextViewQt::Relayout() {
  view_.gutterWidth = GutterWidth(model_.LineCount(), digitWidth_);
  view_.clientWidth = viewport()->width();
  view_.clientHeight = viewport()->height();
  const int32_t wrapWidth =
      wordWrap_ ? std::max(digitWidth_, view_.clientWidth - view_.TextLeft() - view_.textMargin) : 0;
  // The rows stay valid while the text, the font and the wrap width do: laying them out again
  // would cost as much as the first time.
  if (layoutStale_ || wrapWidth != layout_->WrapWidth()) {
    KeepTop();
    view_.topRow = layout_->Rewrap(wrapWidth, view_.topRow);
    topGeneration_ = layout_->Generation();
    layoutStale_ = false;
  }
  StartIdleSteps();
  UpdateScrollBars();
  viewport()->update();
}

void TTextViewQt::StartIdleSteps() {
  if (!IdleDone() && !idle_.isActive()) idle_.start();
}

bool TTextViewQt::IdleDone() const {
  return layout_->Complete() && layout_->CheckpointsComplete() && cache_.Complete();
}

void TTextViewQt::KeepTop() {
  if (topGeneration_ == layout_->Generation()) return;
  view_.topRow = layout_->Renumbered(view_.topRow, topGeneration_);
  topGeneration_ = layout_->Generation();
}

void TTextViewQt::IdleStep() {
  KeepTop();
  const bool laidOut = layout_->Complete();
  if (!laidOut) layout_->Step(kLayoutStepUnits);
  else layout_->StepCheckpoints(kLayoutStepUnits * 4);
  // Highlighting ahead goes on beside the layout: rows painted from a provisional start are
  // checked as soon as the exact states reach them, and painted again only if they were wrong.
  cache_.Step(kHighlightStepUnits);
  const size_t top = view_.topRow;
  KeepTop();  // the rows from the top may have met the far run
  bool repaint = view_.topRow != top;
  const std::vector<size_t> corrected = cache_.TakeCorrections();
  if (!repaint && !corrected.empty()) repaint = ShowsAnyLine(*layout_, view_, corrected);
  if (IdleDone()) idle_.stop();
  if (!laidOut || repaint) UpdateScrollBars();
  if (repaint) viewport()->update();
}

int32_t TTextViewQt::MaxScrollX() const {
  if (wordWrap_) return 0;
  const int64_t width = static_cast<int64_t>(model_.LongestLine()) * digitWidth_ + view_.TextLeft() + digitWidth_;
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(0, width - view_.clientWidth), INT32_MAX / 2));
}

TScrollRange TTextViewQt::Range() const {
  TScrollRange range;
  range.rows = std::max<size_t>(1, layout_->RowCount());
  range.pageRows = static_cast<size_t>(PageRows(view_));
  range.maxScrollX = MaxScrollX();
  range.pageWidth = std::max(1, view_.clientWidth - view_.TextLeft());
  range.columnStep = digitWidth_ * 4;
  return range;
}

void TTextViewQt::UpdateScrollBars() {
  const TScrollRange range = Range();
  const TScrollPos clamped = ClampScroll({view_.topRow, view_.scrollX}, range);
  view_.topRow = clamped.topRow;
  view_.scrollX = clamped.scrollX;
  applying_ = true;
  QScrollBar* v = verticalScrollBar();
  const size_t lastTop = range.rows > range.pageRows ? range.rows - range.pageRows : 0;
  v->setRange(0, static_cast<int>(std::min<size_t>(lastTop, INT32_MAX)));
  v->setPageStep(static_cast<int>(range.pageRows));
  v->setSingleStep(1);
  v->setValue(static_cast<int>(std::min<size_t>(view_.topRow, INT32_MAX)));
  if (!wordWrap_) {
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, range.maxScrollX);
    h->setPageStep(range.pageWidth);
    h->setSingleStep(range.columnStep);
    h->setValue(view_.scrollX);
  }
  applying_ = false;
}

void TTextViewQt::ScrollBarMoved(bool vertical, int value) {
  if (applying_) return;
  Guard([&] {
    KeepTop();
    ScrollTo(ScrollBarCommand({view_.topRow, view_.scrollX}, vertical, TScrollBarCode::Thumb, value, Range()));
  });
}

void TTextViewQt::ScrollTo(TScrollPos pos) {
  pos = ClampScroll(pos, Range());
  topGeneration_ = layout_->Generation();
  if (pos.topRow == view_.topRow && pos.scrollX == view_.scrollX) return;
  view_.topRow = pos.topRow;
  view_.scrollX = pos.scrollX;
  UpdateScrollBars();
  viewport()->update();
}

void TTextViewQt::ShowCaret() {
  KeepTop();
  ScrollTo(ScrollToShow(*layout_, view_, sel_.caret));
}

void TTextViewQt::CopyToClipboard() {
  if (sel_.Empty()) return;
  const std::u16string text = SelectedText(model_, sel_);
  QApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<int>(text.size())));
}

void TTextViewQt::SelectAll() {
  sel_ = textview::SelectAll(model_);
  viewport()->update();
}

TPaintPlan TTextViewQt::PlanVisible() {
  KeepTop();
  return PlanPaint(*layout_, cache_, sel_, view_, 0, view_.clientHeight);
}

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
  painter.fillRect(pr, window);

  TPaintPlan plan;
  Guard([&] {
    KeepTop();
    plan = PlanPaint(*layout_, cache_, sel_, view_, pr.top(), pr.bottom() + 1);
  });
  const int32_t rowLeft = view_.TextLeft() - view_.scrollX;
  QString chars;
  QVector<QPointF> positions;
  for (const TPaintRow& row : plan.rows) {
    const std::u16string_view line = model_.Line(row.line);
    for (const TPaintRun& run : row.runs) {
      // Characters left of the client area are skipped, those right of it not drawn. Each glyph
      // goes where the layout measured it (as the Win32 view's character offsets do), so that a
      // bold run is never wider than the room the layout gave it.
      int32_t x = run.x;
      int32_t rel = run.x - rowLeft;
      int32_t startX = x;
      chars.clear();
      positions.clear();
      for (uint32_t i = run.start; i < run.end && x <= view_.clientWidth; ++i) {
        const int32_t adv = widths_->Advance(line, i, rel);
        if (x + adv < 0 && chars.isEmpty()) {
          x += adv;
          rel += adv;
          startX = x;
          continue;
        }
        const char16_t c = line[i];
        // A glyph per code point: the second half of a surrogate pair has no position of its own.
        if (!(c >= 0xDC00 && c <= 0xDFFF && !chars.isEmpty() && QChar(chars.at(chars.size() - 1)).isHighSurrogate()))
          positions.push_back(QPointF(x, row.top + ascent_));
        chars.append(c == u'\t' ? QChar(u' ') : QChar(c));
        x += adv;
        rel += adv;
      }
      if (chars.isEmpty()) continue;
      const THighlighterAttribute* a = run.attribute;
      const TFontStyles style = a ? a->Style : 0;
      const QColor back = run.selected ? selBack : (a && a->Background != kNoColor ? ToQColor(a->Background) : window);
      const QColor fore = run.selected ? selText : (a && a->Foreground != kNoColor ? ToQColor(a->Foreground) : text);
      painter.fillRect(QRect(startX, row.top, x - startX, view_.rowHeight), back);
      painter.setPen(fore);
      const QRawFont& raw = rawFonts_[((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0)];
      QVector<quint32> glyphs = raw.glyphIndexesForString(chars);
      if (glyphs.size() != positions.size()) {
        // A font that maps the text otherwise: the text as one piece, where the run starts.
        painter.setFont(fonts_[((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0)]);
        painter.drawText(startX, row.top + ascent_, chars);
        continue;
      }
      QGlyphRun glyphRun;
      glyphRun.setRawFont(raw);
      glyphRun.setGlyphIndexes(glyphs);
      glyphRun.setPositions(positions);
      painter.drawGlyphRun(QPointF(0, 0), glyphRun);
    }
    if (row.breakSelected) painter.fillRect(QRect(row.textEndX, row.top, digitWidth_, view_.rowHeight), selBack);
  }

  // The gutter, over any text scrolled under it.
  if (pr.left() < view_.TextLeft()) {
    painter.fillRect(QRect(0, pr.top(), view_.gutterWidth, pr.height()), palette.color(QPalette::Button));
    painter.fillRect(QRect(view_.gutterWidth, pr.top(), view_.textMargin, pr.height()), window);
    painter.setFont(fonts_[0]);
    painter.setPen(palette.color(QPalette::Disabled, QPalette::Text));
    for (const TPaintRow& row : plan.rows) {
      if (!row.firstOfLine) continue;
      painter.drawText(QRect(0, row.top, view_.gutterWidth - digitWidth_, view_.rowHeight),
                       Qt::AlignRight | Qt::AlignTop, QString::number(row.line + 1));
    }
  }
}

void TTextViewQt::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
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
    KeepTop();
    switch (command.kind) {
      case TKeyCommand::Kind::None: return;
      case TKeyCommand::Kind::SelectAll: SelectAll(); return;
      case TKeyCommand::Kind::Copy: CopyToClipboard(); return;
      case TKeyCommand::Kind::Move: break;
    }
    const TSelection next = MoveCaret(sel_, model_, *layout_, command.move, shift, PageRows(view_));
    if (!(next == sel_)) {
      sel_ = next;
      viewport()->update();
    }
    ShowCaret();
  });
}

void TTextViewQt::wheelEvent(QWheelEvent* e) {
  Guard([&] {
    KeepTop();
    const TWheelScroll wheel = WheelCommand({view_.topRow, view_.scrollX}, wheelRest_, e->angleDelta().y(), Range());
    wheelRest_ = wheel.rest;
    ScrollTo(wheel.pos);
  });
}

void TTextViewQt::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  Guard([&] {
    KeepTop();
    sel_ = Click(sel_, model_, HitTest(*layout_, view_, e->pos().x(), e->pos().y()),
                 (e->modifiers() & Qt::ShiftModifier) != 0);
    viewport()->update();
  });
}

void TTextViewQt::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  Guard([&] {
    KeepTop();
    const TSelection next = DragTo(sel_, model_, HitTest(*layout_, view_, e->pos().x(), e->pos().y()));
    if (!(next == sel_)) {
      sel_ = next;
      viewport()->update();
      ShowCaret();
    }
  });
}

void TTextViewQt::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) dragging_ = false;
}

void TTextViewQt::contextMenuEvent(QContextMenuEvent* e) {
  QPoint at = e->globalPos();
  if (e->reason() == QContextMenuEvent::Keyboard) at = viewport()->mapToGlobal(QPoint(view_.TextLeft(), 0));
  QPointer<TTextViewQt> self(this);
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("Copy"));
  copy->setEnabled(!sel_.Empty());
  QAction* all = menu.addAction(QStringLiteral("Select All"));
  QAction* chosen = menu.exec(at);
  if (!self) return;  // the window went while the menu was open
  Guard([&] {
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

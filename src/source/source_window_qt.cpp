#include "source/source_window_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <optional>

#include "source/document_report.h"
#include "source/source_form.h"
#include "source/source_text.h"
#include "source/xml_highlighter.h"
#include "svginfo/svg_info.h"
#include "textview/text_view_qt.h"

namespace pictara {

namespace {

// The action labels' link look: dark blue (TColor 0xA00000), underlined, a hand over them.
const QColor kLinkColour(0x00, 0x00, 0xA0);

// A label that acts like a link: a click, or Enter or Space while it has the focus.
class TLinkLabel final : public QLabel {
 public:
  TLinkLabel(const QString& caption, QWidget* parent, std::function<void()> onClick)
      : QLabel(caption, parent), onClick_(std::move(onClick)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(caption);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, kLinkColour);
    setPalette(p);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) onClick_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) onClick_();
    else QLabel::keyPressEvent(e);
  }

 private:
  std::function<void()> onClick_;
};

class TfrmSourceQt final : public QDialog {
 public:
  TfrmSourceQt(QWidget* owner, TSourceErrorRoute onError);

  // Steps 2 to 4: false when the file cannot be opened.
  bool LoadFile(const std::string& fileName);
  void FormShow();

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    Relayout();
  }
  // Key preview: Esc closes the window wherever the focus is in it (QDialog rejects on Esc).
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
      Run(TSourceCommand::Close);
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  void Relayout();
  void SetLinesCaption() { lblLines->setText(QString::fromStdString(LinesCaption(memoSQL->Model().LineCount()))); }
  // Applies the command to the state and the state to the window; errors go to the viewer's report.
  void Run(TSourceCommand command);
  void lblFormatClick();
  void btInfoClick();

  TSourceErrorRoute onError_;
  std::string FFileName;
  TSourceLayout layout_;
  TLinkLabel *lblWordWrap, *lblHighlight, *lblFormat, *lblInfo;
  QLabel* lblLines;
  QCheckBox* cbWordWrap;
  QPushButton *btHighlight, *btInfo;
  TTextViewQt* memoSQL;
  TXmlHighlighter XmlHighlighter;
  TSourceFormState state_;
};

TfrmSourceQt::TfrmSourceQt(QWidget* owner, TSourceErrorRoute onError)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      onError_(std::move(onError)) {
  setObjectName(kSourceWindowName);
  setWindowTitle(QStringLiteral("Source"));
  layout_ = SourceWindowLayout(owner ? owner->logicalDpiY() : logicalDpiY());
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(-layout_.fontHeight);
  setFont(font);
  QFont linkFont = font;
  linkFont.setUnderline(true);

  auto link = [&](const char* caption, int left, TSourceCommand command) {
    auto* label = new TLinkLabel(QString::fromLatin1(caption), this, [this, command] { Run(command); });
    label->setFont(linkFont);
    label->adjustSize();
    label->move(left, layout_.labelTop);
    return label;
  };
  lblWordWrap = link("Word Wrap", layout_.labelLeft[0], TSourceCommand::WordWrap);
  lblHighlight = link("Highlight", layout_.labelLeft[1], TSourceCommand::Highlight);
  lblFormat = link("Format", layout_.labelLeft[2], TSourceCommand::Format);
  lblInfo = link("Info", layout_.labelLeft[3], TSourceCommand::Info);
  lblLines = new QLabel(QStringLiteral("0 lines"), this);
  lblLines->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The hidden controls behind the labels, as the form has them: tools that drive the window by
  // its controls find them by name.
  cbWordWrap = new QCheckBox(QStringLiteral("Word Wrap"), this);
  cbWordWrap->setObjectName(QStringLiteral("cbWordWrap"));
  cbWordWrap->hide();
  QObject::connect(cbWordWrap, &QCheckBox::clicked, this, [this] { Run(TSourceCommand::WordWrap); });
  btHighlight = new QPushButton(QStringLiteral("Highlight"), this);
  btHighlight->setObjectName(QStringLiteral("btHighlight"));
  btHighlight->hide();
  QObject::connect(btHighlight, &QPushButton::clicked, this, [this] { Run(TSourceCommand::Highlight); });
  btInfo = new QPushButton(QStringLiteral("Info"), this);
  btInfo->setObjectName(QStringLiteral("btInfo"));
  btInfo->hide();
  QObject::connect(btInfo, &QPushButton::clicked, this, [this] { Run(TSourceCommand::Info); });
  for (QPushButton* b : {btHighlight, btInfo}) b->setAutoDefault(false);

  memoSQL = new TTextViewQt(this, -layout_.fontHeight);
  memoSQL->setObjectName(kSourceTextViewName);
  memoSQL->onError = onError_;
  SetSourceWindowColours(XmlHighlighter);
  memoSQL->SetHighlighter(state_.Highlight ? &XmlHighlighter : nullptr);
  memoSQL->SetWordWrap(state_.WordWrap);

  // The designed client area, centred on the screen's work area.
  resize(layout_.clientWidth, layout_.clientHeight);
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect work = screen->availableGeometry();
    const Rect placed = CentredInWorkArea({layout_.clientWidth, layout_.clientHeight},
                                          Rect{work.left(), work.top(), work.right() + 1, work.bottom() + 1});
    move(placed.left, placed.top);
  }
  Relayout();
  memoSQL->setFocus(Qt::OtherFocusReason);
}

void TfrmSourceQt::Relayout() {
  memoSQL->setGeometry(0, layout_.panelHeight, width(), std::max(0, height() - layout_.panelHeight));
  const int w = layout_.clientWidth / 4;
  lblLines->setGeometry(width() - layout_.linesRight - w, layout_.labelTop, w, layout_.labelHeight);
}

bool TfrmSourceQt::LoadFile(const std::string& fileName) {
  FFileName = fileName;
  std::optional<std::string> text = OpenSvgStream(fileName, 0);
  if (!text) return false;
  LoadSourceText(memoSQL->Model(), *text);
  memoSQL->TextChanged();
  SetLinesCaption();
  return true;
}

void TfrmSourceQt::FormShow() {
  setWindowTitle(QString::fromStdString(SourceCaption(FFileName)));
  const QIcon icon = QFileIconProvider().icon(QFileInfo(QString::fromStdString(FFileName)));
  if (!icon.isNull()) setWindowIcon(icon);
}

void TfrmSourceQt::Run(TSourceCommand command) {
  try {
    const TSourceFormState before = state_;
    state_ = ApplySourceCommand(state_, command);
    if (command == TSourceCommand::Format) lblFormatClick();
    if (command == TSourceCommand::Info) btInfoClick();
    if (state_.WordWrap != before.WordWrap) {
      cbWordWrap->setChecked(state_.WordWrap);
      memoSQL->SetWordWrap(state_.WordWrap);
    }
    if (state_.Highlight != before.Highlight) memoSQL->SetHighlighter(state_.Highlight ? &XmlHighlighter : nullptr);
    if (state_.Closed) reject();
  } catch (const std::exception& e) {
    if (onError_) onError_(e);
  }
}

void TfrmSourceQt::lblFormatClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  try {
    FormatSourceText(memoSQL->Model());
  } catch (...) {
    // What the view holds now (nothing, when the output was not UTF-8) is what it shows.
    memoSQL->TextChanged();
    SetLinesCaption();
    throw;
  }
  memoSQL->TextChanged();
  SetLinesCaption();
}

void TfrmSourceQt::btInfoClick() {
  const std::optional<std::string> report = BuildDocumentReport(memoSQL->Model().Save());
  if (!report) return;
  // The report ends its lines with CR alone, which Qt's message box does not break at.
  QString text = QString::fromStdString(*report);
  text.replace(QChar(u'\r'), QChar(u'\n'));
  QMessageBox::information(this, QStringLiteral("Pictara"), text, QMessageBox::Ok);
}

}  // namespace

void ShowSourceWindowQt(const std::string& FileName, QWidget* owner, TSourceErrorRoute onError) {
  // On the heap and watched: the host may take the viewer's window, and this child of it, away
  // while the window runs its modal loop.
  QPointer<TfrmSourceQt> form = new TfrmSourceQt(owner, std::move(onError));
  struct TRelease {
    QPointer<TfrmSourceQt>& form;
    ~TRelease() { delete form.data(); }
  } release{form};
  if (!form->LoadFile(FileName)) return;
  form->FormShow();
  // Modal to the viewer's window only, as on Windows, where the owner alone is disabled: the host's
  // other windows go on working.
  form->setWindowModality(Qt::WindowModal);
  form->exec();
}

}  // namespace pictara

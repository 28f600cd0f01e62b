#include "viewer/viewer_dialogs_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <array>
#include <cstring>
#include <stdexcept>

#include "source/source_window_qt.h"
#include "viewer/clipboard_copy.h"
#include "viewer/colours.h"
#include "viewer/error_report.h"

namespace pictara {

namespace {

QColor ToQColor(TColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor ToTColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) | (static_cast<TColor>(c.blue()) << 16);
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The window a modal dialog of the viewer belongs to: the viewer's top-level window.
QWidget* DialogParent(QWidget* owner) { return owner ? owner->window() : nullptr; }

// "description|pattern|…" as Qt's file dialogs take it: "description (pattern);;…".
QString QtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QChar(u'|'));
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2) entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + QChar(u')');
  return entries.join(QStringLiteral(";;"));
}

// Every dialog of the viewer is modal to the viewer's window only, as on Windows, where the owner
// alone is disabled: the host's other windows go on working (and may close the viewer meanwhile,
// which waits until the dialog has returned).

// A 24-bit bitmap as an image that shares nothing with it.
QImage ToQImage24(const Bitmap& bitmap) {
  if (bitmap.Empty() || bitmap.pixelFormat != PixelFormat::pf24bit) return {};
  QImage image(bitmap.width, bitmap.height, QImage::Format_BGR888);
  if (image.isNull()) return {};
  for (int32_t y = 0; y < bitmap.height; ++y)
    std::memcpy(image.scanLine(y), bitmap.Row(y), static_cast<size_t>(bitmap.width) * 3);
  return image;
}

// ---- TfmSize ----------------------------------------------------------------------------------

// The size dialog: built from the scaled design layout, every value from the model, every user
// action back to it. Each edit and its spin control are one spin box over both their places (Qt's
// spin box is an edit with its arrows); it parses what is typed and keeps it within 2 … 10000.
class TSizeDialogQt final : public QDialog {
 public:
  TSizeDialogQt(TfmSize& model, QWidget* parent)
      : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
        model_(model) {
    setObjectName(kSizeDialogName);
    setWindowTitle(QString::fromStdString(model_.Caption()));
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const TSizeDialogLayout layout = ScaledSizeDialogLayout(screen ? static_cast<int>(screen->logicalDotsPerInchY()) : 96);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(layout.FontHeight);
    setFont(font);
    setFixedSize(layout.ClientSize.width, layout.ClientSize.height);

    // Created in tab order, which is also the order the keyboard walks.
    Rect spinBounds[2];
    for (const TSizeDialogControl& c : layout.Controls)
      if (c.Id == TSizeDialogControlId::udWidth) spinBounds[0] = c.Bounds;
      else if (c.Id == TSizeDialogControlId::udHeight) spinBounds[1] = c.Bounds;
    for (const TSizeDialogControl& c : layout.Controls) {
      QWidget* w = nullptr;
      switch (c.Kind) {
        case TSizeDialogControlKind::Label: {
          auto* label = new QLabel(QString::fromUtf8(c.Id == TSizeDialogControlId::lblInfo ? model_.lblInfo().c_str() : c.Text), this);
          label->setTextFormat(Qt::PlainText);
          label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
          if (c.Id == TSizeDialogControlId::lblInfo) {
            label->setWordWrap(true);
            label->setGeometry(ToQRect(c.Bounds));
          } else {
            label->adjustSize();
            label->move(c.Bounds.left, c.Bounds.top);
          }
          w = label;
          break;
        }
        case TSizeDialogControlKind::Edit: {
          const bool isWidth = c.Id == TSizeDialogControlId::edWidth;
          auto* spin = new QSpinBox(this);
          spin->setRange(kSizeDialogMin, kSizeDialogMax);
          spin->setGroupSeparatorShown(false);
          spin->setKeyboardTracking(true);
          const Rect& ud = spinBounds[isWidth ? 0 : 1];
          spin->setGeometry(c.Bounds.left, c.Bounds.top, ud.right - c.Bounds.left, c.Bounds.Height());
          QObject::connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, isWidth](int value) {
            if (showing_) return;
            if (isWidth) model_.SetWidthPosition(value);
            else model_.SetHeightPosition(value);
          });
          (isWidth ? edWidth_ : edHeight_) = spin;
          w = spin;
          break;
        }
        case TSizeDialogControlKind::SpinButton: continue;  // part of the edit's spin box
        case TSizeDialogControlKind::Button: {
          auto* button = new QPushButton(QString::fromUtf8(c.Text), this);
          button->setGeometry(ToQRect(c.Bounds));
          button->setAutoDefault(false);
          if (c.Id == TSizeDialogControlId::Button1) {
            button->setDefault(true);
            QObject::connect(button, &QPushButton::clicked, this, &QDialog::accept);
          } else if (c.Id == TSizeDialogControlId::Button2) {
            QObject::connect(button, &QPushButton::clicked, this, &QDialog::reject);
          } else {
            QObject::connect(button, &QPushButton::clicked, this, [this] {
              model_.btResizeSwapSizesClick();
              ShowPositions();
            });
          }
          w = button;
          break;
        }
        case TSizeDialogControlKind::DropDownList: {
          auto* combo = new QComboBox(this);
          combo->setEditable(false);
          combo->setMaxVisibleItems(kSizeDialogVisibleRows);
          combo->setGeometry(ToQRect(c.Bounds));
          for (const std::string& row : model_.comboSizes()) combo->addItem(QString::fromStdString(row));
          combo->setCurrentIndex(model_.ItemIndex());
          // Only the user's choice: selecting by program changes nothing.
          QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
            model_.comboSizesChange(index);
            ShowPositions();
          });
          w = combo;
          break;
        }
      }
      w->setObjectName(QString::fromLatin1(c.Name));
      w->setAccessibleName(QString::fromLatin1(c.Name));
    }
    ShowPositions();

    // Centred on the screen.
    if (screen) {
      const QRect area = screen->geometry();
      move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
    }
    edWidth_->setFocus(Qt::OtherFocusReason);
    edWidth_->selectAll();
  }

 private:
  void ShowPositions() {
    showing_ = true;
    edWidth_->setValue(model_.udWidthPosition());
    edHeight_->setValue(model_.udHeightPosition());
    showing_ = false;
  }

  TfmSize& model_;
  QSpinBox* edWidth_ = nullptr;
  QSpinBox* edHeight_ = nullptr;
  bool showing_ = false;
};

// While a dialog runs modal over the viewer, the keyboard focus goes to it; afterwards it comes
// back to the widget that had it (the picture), whichever way the dialog ended.
class TFocusRestore {
 public:
  TFocusRestore() : focused_(QApplication::focusWidget()) {}
  ~TFocusRestore() {
    if (!focused_ || !focused_->isVisible() || !focused_->isEnabled()) return;
    focused_->activateWindow();
    focused_->setFocus(Qt::OtherFocusReason);
  }
  TFocusRestore(const TFocusRestore&) = delete;
  TFocusRestore& operator=(const TFocusRestore&) = delete;

 private:
  QPointer<QWidget> focused_;
};

// Qt's custom colours belong to the whole process: the host's own colour dialogs show them too.
// They are put back as they were when our dialog closes, however it closes.
class TCustomColoursKept {
 public:
  TCustomColoursKept() {
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) kept_[i] = QColorDialog::customColor(i);
  }
  ~TCustomColoursKept() {
    for (int i = 0; i < QColorDialog::customCount() && i < 16; ++i) QColorDialog::setCustomColor(i, kept_[i]);
  }
  TCustomColoursKept(const TCustomColoursKept&) = delete;
  TCustomColoursKept& operator=(const TCustomColoursKept&) = delete;

 private:
  std::array<QColor, 16> kept_;
};

// Our own custom colours between two of our dialogs: a slot the command does not fill keeps what
// the user put there before, as on Windows.
std::array<std::optional<QColor>, 16> g_ownCustomColours;

}  // namespace

QString ClipboardMimeTypeQt(const std::string& formatName) {
  if (formatName == kPngClipboardFormat) return QStringLiteral("image/png");
  return QStringLiteral("application/x-pictara-") + QString::fromStdString(formatName).toLower();
}

std::optional<TColor> TViewerDialogsQt::ExecuteColorDialog(TColor color, const std::vector<std::string>& customColors) {
  TFocusRestore focus;
  TCustomColoursKept keep;
  const std::array<std::optional<TColor>, 16> custom = CustomColorSlots(customColors);
  const int count = std::min(QColorDialog::customCount(), 16);
  for (int i = 0; i < count; ++i) {
    // The follow value shows as black, as in the system's dialog on Windows.
    if (custom[i]) QColorDialog::setCustomColor(i, ToQColor(*custom[i] & 0x00FFFFFF));
    else if (g_ownCustomColours[i]) QColorDialog::setCustomColor(i, *g_ownCustomColours[i]);
    else QColorDialog::setCustomColor(i, Qt::white);
  }
  QPointer<QColorDialog> dialog = new QColorDialog(ToQColor(color & 0x00FFFFFF), DialogParent(owner_()));
  struct TRelease {
    QPointer<QColorDialog>& d;
    ~TRelease() { delete d.data(); }
  } release{dialog};
  // Qt's own dialog: the custom colours above are shown only there.
  dialog->setOption(QColorDialog::DontUseNativeDialog, true);
  dialog->setWindowModality(Qt::WindowModal);
  const int result = dialog->exec();
  for (int i = 0; i < count; ++i) g_ownCustomColours[i] = QColorDialog::customColor(i);
  if (!dialog || result != QDialog::Accepted) return std::nullopt;
  return ToTColor(dialog->selectedColor());
}

std::optional<std::string> TViewerDialogsQt::ExecuteSaveDialog(const TSaveDialogSetup& setup) {
  TFocusRestore focus;
  QPointer<QFileDialog> dialog = new QFileDialog(DialogParent(owner_()), QString(), QString::fromStdString(setup.InitialDir),
                                                 QtFilter(setup.Filter));
  struct TRelease {
    QPointer<QFileDialog>& d;
    ~TRelease() { delete d.data(); }
  } release{dialog};
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QString::fromStdString(setup.DefaultExt));
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !setup.OverwritePrompt);
  dialog->selectFile(QString::fromStdString(setup.FileName));
  dialog->setSizeGripEnabled(setup.EnableSizing);
  dialog->setWindowModality(Qt::WindowModal);
  for (;;) {
    if (dialog->exec() != QDialog::Accepted || !dialog) return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    // Qt's dialog takes a name in a folder that does not exist; the file could then not be
    // written, and a failed move says nothing. As the system's dialog on Windows, the folder must
    // exist before the dialog closes.
    const QFileInfo file(chosen.first());
    if (file.absoluteDir().exists()) return chosen.first().toStdString();
    QMessageBox::warning(dialog, dialog->windowTitle(),
                         QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(file.absolutePath())));
    if (!dialog) return std::nullopt;
  }
}

bool TViewerDialogsQt::ExecuteSizeDialog(TfmSize& model) {
  TFocusRestore focus;
  QPointer<TSizeDialogQt> dialog = new TSizeDialogQt(model, DialogParent(owner_()));
  struct TRelease {
    QPointer<TSizeDialogQt>& d;
    ~TRelease() { delete d.data(); }
  } release{dialog};
  dialog->setWindowModality(Qt::WindowModal);
  return dialog->exec() == QDialog::Accepted && dialog;
}

void TViewerDialogsQt::ShowSourceWindow(const std::string& fileName) {
  TFocusRestore focus;
  ShowSourceWindowQt(fileName, owner_(), onError_);
}

void TViewerDialogsQt::AssignBitmap(const Bitmap& bitmap) {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard) throw EClipboardException("Cannot open clipboard");
  QImage image = ToQImage24(bitmap);
  if (image.isNull()) throw EClipboardException("Out of system resources");
  image_ = image;
  auto* data = new QMimeData();
  data->setImageData(image_);
  clipboard->setMimeData(data);
}

void TViewerDialogsQt::Open() {
  if (!QApplication::clipboard()) throw EClipboardException("Cannot open clipboard");
  open_ = true;
  added_.clear();
}

void TViewerDialogsQt::Close() {
  if (!open_) return;
  open_ = false;
  if (added_.empty()) return;
  // Qt's clipboard takes whole contents: the bitmap placed before, with what was added beside it.
  auto* data = new QMimeData();
  if (!image_.isNull()) data->setImageData(image_);
  for (const auto& [type, bytes] : added_) data->setData(type, bytes);
  added_.clear();
  QApplication::clipboard()->setMimeData(data);
}

uint32_t TViewerDialogsQt::RegisterFormat(const std::string& name) {
  for (size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i] == name) return static_cast<uint32_t>(i + 1);
  formats_.push_back(name);
  return static_cast<uint32_t>(formats_.size());
}

TClipboardDataResult TViewerDialogsQt::AddData(uint32_t format, std::string_view bytes) {
  if (!open_ || format == 0 || format > formats_.size()) return TClipboardDataResult::Refused;
  added_[ClipboardMimeTypeQt(formats_[format - 1])] = QByteArray(bytes.data(), static_cast<int>(bytes.size()));
  return TClipboardDataResult::Placed;
}

}  // namespace pictara

#include "viewer/viewer_form_qt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstring>
#include <set>
#include <stdexcept>

#include "imagebox/zoom_image_box_qt.h"
#include "viewer/viewer_dialogs_qt.h"
#include "platform/responsive_wait.h"
#include "render/wic_resize.h"
#include "viewer/arrow_press.h"
#include "viewer/colours.h"
#include "viewer/form_layout.h"
#include "viewer/form_paint.h"
#include "viewer/host_window.h"

static void InitPictaraResources() { Q_INIT_RESOURCE(pictara); }

namespace pictara {

namespace {

// The form's timer for its background conversion: often enough that a finished preparation is
// taken soon, rarely enough to cost nothing while idle.
constexpr int kBackgroundTimerMs = 100;

// The busy cursor is process-wide: every plug-in window shows it while a file is rendered.
int32_t g_busyDepth = 0;

// The arrow glyphs are shared by every viewer, loaded at the first show of any viewer.
struct TArrowGlyphs {
  bool Loaded = false;
  Bitmap Left, Right;
};
TArrowGlyphs g_arrowGlyphs;

// Every live form widget: a handle from the host or from a wait is checked against it.
std::set<QWidget*>& LiveForms() {
  static std::set<QWidget*> forms;
  return forms;
}

// When the user last gave input to the host program: the background preparation waits for the
// user to be idle, as it does on Windows (there: the system's last-input time).
class TInputClock final : public QObject {
 public:
  static TInputClock& Instance() {
    static TInputClock* clock = [] {
      auto* c = new TInputClock();
      qApp->installEventFilter(c);
      return c;
    }();
    return *clock;
  }
  uint32_t IdleMs() const { return static_cast<uint32_t>(last_.elapsed()); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::Wheel: last_.restart(); break;
      default: break;
    }
    return false;
  }

 private:
  TInputClock() { last_.start(); }
  QElapsedTimer last_;
};

// A colour of the viewer's model for painting: system colours come from the application's palette.
QColor ToQColor(TColor c, const QPalette& palette) {
  if (c == clBtnFace) return palette.color(QPalette::Button);
  if (c == clWindowText) return palette.color(QPalette::WindowText);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor ToTColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) | (static_cast<TColor>(c.blue()) << 16);
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// A 32-bit bitmap (blue, green, red, alpha ignored) as an image that shares nothing with it.
QImage ToQImage(const Bitmap& b) {
  QImage image(b.width, b.height, QImage::Format_RGB32);
  for (int32_t y = 0; y < b.height && !image.isNull(); ++y)
    std::memcpy(image.scanLine(y), b.Row(y), static_cast<size_t>(b.width) * 4);
  return image;
}

// A glyph of the plug-in's resources at `size` pixels square, as a 32-bit bitmap.
Bitmap LoadGlyph(const char* name, int32_t size) {
  QImage image(QString(":/pictara/") + name);
  if (image.isNull()) return {};
  image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
  Bitmap b;
  if (!b.SetSize(image.width(), image.height(), PixelFormat::pf32bit)) return {};
  b.alphaFormat = AlphaFormat::afDefined;
  for (int32_t y = 0; y < b.height; ++y) std::memcpy(b.Row(y), image.constScanLine(y), static_cast<size_t>(b.width) * 4);
  return b;
}

class TQtViewerView;

// The bottom bar: its colour and the status text (panBottom with panInfo).
class TBarWidget final : public QWidget {
 public:
  TBarWidget(TQtViewerView& view, QWidget* parent) : QWidget(parent), view_(view) {}
  QRect infoRect;
  std::string status = "Info";

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TQtViewerView& view_;
};

// An arrow button: pressed with the left button, a click when released over it; never focused,
// so that the keys keep going to the picture.
class TArrowButtonWidget final : public QWidget {
 public:
  TArrowButtonWidget(TQtViewerView& view, bool previous, QWidget* parent)
      : QWidget(parent), view_(view), previous_(previous) {
    setFocusPolicy(Qt::NoFocus);
  }
  TArrowPress press;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && press.Down()) update();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (press.Move(rect().contains(e->pos()))) update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TQtViewerView& view_;
  bool previous_;
};

}  // namespace

// The form: the host's handle. Keys that reach it (the image box passed them on) are the host's.
class TViewerFormWidget final : public QWidget {
 public:
  TViewerFormWidget(TQtViewerView& view, QWidget* parent);
  ~TViewerFormWidget() override;
  TQtViewerView* View() { return view_; }
  void Detach() { view_ = nullptr; }
  // The host has closed the viewer: a load still waiting for its converter gives up.
  bool closed = false;

 protected:
  void resizeEvent(QResizeEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  TQtViewerView* view_;
};

namespace {

// Adds the menu's items to a Qt menu; a reload item's command id travels as the action's data.
// `submenu` receives the "Reload Image" submenu.
void AddMenuItems(QMenu* menu, const std::vector<TMenuItem>& items, QMenu** submenu) {
  QActionGroup* radios = nullptr;
  for (const TMenuItem& item : items) {
    if (item.Separator) {
      menu->addSeparator();
      continue;
    }
    // The shortcut is shown beside the caption; the key itself is the form's (FormKeyDown).
    QString text = QString::fromStdString(item.Caption);
    if (!item.Shortcut.empty()) text += QChar(u'\t') + QString::fromStdString(item.Shortcut);
    QAction* action = nullptr;
    if (!item.Items.empty()) {
      QMenu* sub = menu->addMenu(text);
      AddMenuItems(sub, item.Items, nullptr);
      if (submenu) *submenu = sub;
      action = sub->menuAction();
    } else {
      action = menu->addAction(text);
    }
    action->setData(static_cast<uint>(item.Command));
    action->setEnabled(item.Enabled);
    if (item.Radio) {
      if (!radios) radios = new QActionGroup(menu);
      action->setActionGroup(radios);
    }
    if (item.Checked || item.Radio) {
      action->setCheckable(true);
      action->setChecked(item.Checked);
    }
  }
}

bool ShiftHeld() { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; }

// ----------------------------------------------------------------------------------------------

class TQtViewerView final : public IViewerView, public IListerWindow, public ICursor, public IImageBox {
 public:
  TQtViewerView(TfmSVG& form, QWidget* parent)
      : form_(form),
        parent_(parent),
        dialogs_([this]() -> QWidget* { return form_widget_.data(); },
                 [this](const std::exception& e) { ReportError(e); }) {}

  ~TQtViewerView() override {
    // The widgets go later (the host may be inside one of their handlers); until then nothing of
    // them may reach this object: no timer, no callback, no paint (a hidden widget gets none).
    delete backgroundTimer_;
    if (box_) {
      box_->OnKeyPreview = nullptr;
      box_->KeepsKey = nullptr;
      box_->OnError = nullptr;
      box_->OnContextMenu = nullptr;
      box_->Box().OnOptionsChange = nullptr;
      box_->Box().OnMouseDown = nullptr;
    }
    if (form_widget_) {
      form_widget_->Detach();
      form_widget_->hide();
      form_widget_->deleteLater();
    }
  }

  TfmSVG& Form() { return form_; }
  const TBottomBarLook& Look() const { return look_; }
  QFont BarFont() const {
    QFont font = form_widget_ ? form_widget_->font() : QFont();
    font.setPixelSize(std::max(1, layout_.FontHeight));
    return font;
  }
  const Bitmap& Glyph(bool previous) const { return previous ? prevGlyph_ : nextGlyph_; }

  // IViewerView ------------------------------------------------------------------------------
  IListerWindow& Lister() override { return *this; }
  ICursor& Cursor() override { return *this; }
  uintptr_t Handle() const override { return reinterpret_cast<uintptr_t>(form_widget_.data()); }

  void CreateWindows() override {
    if (windowsMade_) return;
    windowsMade_ = true;
    if (!parent_) throw std::runtime_error("Cannot create the viewer window");
    form_widget_ = new TViewerFormWidget(*this, parent_);
    scrollBox1_ = new QWidget(form_widget_);
    scrollBox1_->setAutoFillBackground(false);
    bar_ = new TBarWidget(*this, form_widget_);
    buttons_ = new QWidget(bar_);
    prev_ = new TArrowButtonWidget(*this, true, buttons_);
    next_ = new TArrowButtonWidget(*this, false, buttons_);
    form_widget_->setGeometry(ToQRect(bounds_));
    Relayout();
    // Background conversions are looked at from here: no thread of ours waits for them.
    backgroundTimer_ = new QTimer(form_widget_);
    QObject::connect(backgroundTimer_, &QTimer::timeout, form_widget_, [this] {
      Guarded([&] { form_.BackgroundTick(TInputClock::Instance().IdleMs()); });
    });
    backgroundTimer_->start(kBackgroundTimerMs);
  }

  void ApplyDarkMode(const TBottomBarLook& look) override {
    look_ = look;
    if (bar_) bar_->update();
  }

  IImageBox& CreateImageBox(const TImageBoxSetup& setup) override {
    if (!box_) {
      box_ = new imagebox::ZoomImageBoxWidget(scrollBox1_);
      // The form sees every key before the image box does.
      box_->OnKeyPreview = [this](uint16_t& key, ShiftState shift) {
        TRestoreOnExit<int> depth(handlerDepth_);
        ++handlerDepth_;
        form_.FormKeyDown(key, shift);
      };
      box_->KeepsKey = [](uint16_t key, ShiftState shift) { return KeepKeyFromHost(key, shift); };
      box_->OnError = [this](const std::exception& e) { form_.ApplicationEvents1Exception(e); };
      box_->OnContextMenu = [this](const QPoint& at) { Guarded([&] { ShowPopupMenu(at); }); };
      box_->show();
    }
    imagebox::TZoomImageBox& box = box_->Box();
    box.SetImageCenter(setup.ImageCenter);
    box.ImageKeepPosition = setup.ImageKeepPosition;
    box_->SetCenter(setup.ImageCenter);
    box_->SetProportional(setup.Proportional);
    box.SetImageFitOnlyBig(setup.ImageFitOnlyBig);
    box.SetImageFitToWindow(setup.ImageFitToWindow);
    box_->SetColor(setup.Color);
    box_->SetDrawBackground(setup.DrawBackground);
    box_->SetResample(setup.Resample);
    Relayout();
    return *this;
  }

  int ScreenPixelsPerInch() const override { return parent_ ? parent_->logicalDpiY() : 96; }

  void ApplyLayout(const TFormLayout& layout) override {
    layout_ = layout;
    Relayout();
  }

  TListerGeometry ListerGeometry() const override {
    TListerGeometry g;
    // The host's widget has no scroll bars of its own to cover.
    if (parent_) g.ClientRect = {0, 0, parent_->width(), parent_->height()};
    return g;
  }

  void SetBounds(const Rect& b) override {
    bounds_ = b;
    if (!form_widget_) return;
    form_widget_->setGeometry(ToQRect(b));
    // A hidden widget learns its new size only when it is shown: lay out now.
    Relayout();
  }

  Size ScrollBoxClientSize() const override {
    if (!scrollBox1_) {
      // Before the widgets exist: where the layout will put ScrollBox1 (Relayout does the same).
      const Rect box = PlaceBottomBar(layout_, {bounds_.Width(), bounds_.Height()}, buttonsVisible_).ScrollBox;
      return {box.Width(), box.Height()};
    }
    return {scrollBox1_->width(), scrollBox1_->height()};
  }

  Size ScreenSize() const override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? Size{screen->size().width(), screen->size().height()} : Size{0, 0};
  }

  void SetStatusText(const std::string& text) override {
    if (!bar_ || text == bar_->status) return;
    bar_->status = text;
    bar_->setAccessibleName(QString::fromStdString(text));
    bar_->update();
  }

  bool TouchDigitizerReady() const override { return false; }
  void EnableGestures(bool) override {}

  void AssignArrowGlyphs(int32_t glyphSize) override {
    if (!g_arrowGlyphs.Loaded) {
      g_arrowGlyphs.Loaded = true;
      g_arrowGlyphs.Left = LoadGlyph("ARROWLEFT", glyphSize);
      g_arrowGlyphs.Right = LoadGlyph("ARROWRIGHT", glyphSize);
    }
    if (g_arrowGlyphs.Left.Empty() || g_arrowGlyphs.Right.Empty()) return;
    prevGlyph_ = g_arrowGlyphs.Left;
    nextGlyph_ = g_arrowGlyphs.Right;
    RepaintArrowButtons();
  }

  void HideArrowButtons() override {
    buttonsVisible_ = false;
    if (buttons_) {
      buttons_->setEnabled(false);
      buttons_->hide();
    }
    Relayout();
  }

  void RepaintArrowButtons() override {
    if (prev_) prev_->update();
    if (next_) next_->update();
  }

  void ShowErrorBox(const std::string& text, const std::string& caption) override {
    TRestoreOnExit<int> depth(handlerDepth_);
    ++handlerDepth_;
    QPointer<QWidget> focused = QApplication::focusWidget();
    // The report puts a CR alone between the class name and the message, which Qt's box does not
    // break at.
    QString shown = QString::fromStdString(text);
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    QMessageBox::warning(form_widget_, QString::fromStdString(caption), shown);
    if (focused) focused->setFocus();
  }

  IViewerDialogs& Dialogs() override { return dialogs_; }
  IClipboard& Clipboard() override { return dialogs_; }

  std::optional<std::string> ResourceBytes(const std::string& name) override {
    QFile file(QString(":/pictara/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }

  bool WindowDestroyed() const override { return windowsMade_ && !form_widget_; }
  bool Busy() const { return handlerDepth_ > 0; }

  // IListerWindow ----------------------------------------------------------------------------
  // The host's widget is a part of its viewer window, never a window of its own: the caption and
  // the window's size are the host's.
  bool IsTopLevel() const override { return false; }
  void PostKeyDown(uint32_t virtualKey) override {
    // Esc closes the viewer window, after the key's handler has returned (as a posted key does
    // on Windows); the host then closes the plug-in. Inside the host's main window (Quick View)
    // nothing is closed. Other keys the host takes itself before the viewer sees them.
    if (virtualKey != vk::kEscape || !form_widget_ || InHostMainWindow(form_widget_)) return;
    QPointer<QWidget> window = form_widget_->window();
    QTimer::singleShot(0, window, [window] {
      if (window) window->close();
    });
  }
  std::optional<std::string> Caption() const override { return std::nullopt; }
  void SetCaption(const std::string&) override {}
  uint32_t ShowCmd() const override { return 1; }
  void ChangeShowState(TListerShowChange) override {}

  // ICursor ----------------------------------------------------------------------------------
  void SetBusy(bool busy) override {
    const int32_t before = g_busyDepth;
    g_busyDepth = NextBusyDepth(g_busyDepth, busy);
    if (before == 0 && g_busyDepth > 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    if (before > 0 && g_busyDepth == 0) QApplication::restoreOverrideCursor();
  }

  // IImageBox --------------------------------------------------------------------------------
  void FocusIfPossible() override {
    if (box_ && box_->isVisible() && box_->isEnabled()) box_->setFocus(Qt::OtherFocusReason);
  }
  bool HasWindow() const override { return box_ != nullptr; }
  imagebox::TZoomImageBox& Box() override { return box_ ? box_->Box() : orphanBox_; }
  void SetPicture(Picture picture) override {
    if (box_) box_->SetPicture(std::move(picture));
  }
  const Picture& GetPicture() const override { return box_ ? box_->GetPicture() : noPicture_; }
  void UpdateImageInfo() override {
    if (box_) box_->UpdateImageInfo();
  }
  void SetResample(bool value) override {
    if (box_) box_->SetResample(value);
  }
  void SetResampleBackColor(TColor color) override {
    if (box_) box_->SetResampleBackColor(color);
  }
  void SetColor(TColor color) override {
    if (box_) box_->SetColor(color);
  }
  void SetDrawBackground(bool value) override {
    if (box_) box_->SetDrawBackground(value);
  }
  bool HasBackgroundPicture() const override { return box_ && box_->HasBackgroundPicture(); }
  void SetBackgroundPicture(const Picture& tile) override {
    if (box_) box_->SetBackgroundPicture(tile);
  }
  void Repaint() override {
    if (box_) box_->update();
  }
  void SetDetail(Picture detail, const imagebox::DetailPlacement& placement) override {
    if (box_) box_->SetDetail(std::move(detail), placement);
  }
  void ClearDetail() override {
    if (box_) box_->ClearDetail();
  }
  Rect PictureDisplayRect() override { return box_ ? box_->PictureDisplayRect() : Rect{}; }
  void ScheduleBackgroundTick(std::optional<uint32_t> delayMs) override {
    if (!backgroundTimer_) return;
    // Started again at every call, the same period too: the settle time counts from the last view
    // change, not from the first of a run of zoom steps.
    if (delayMs) backgroundTimer_->start(static_cast<int>(std::max<uint32_t>(1, *delayMs)));
    else backgroundTimer_->stop();
  }

  // ------------------------------------------------------------------------------------------
  void Relayout() {
    if (!form_widget_) return;
    const TBottomBarPlacement p =
        PlaceBottomBar(layout_, {form_widget_->width(), form_widget_->height()}, buttonsVisible_);
    scrollBox1_->setGeometry(ToQRect(p.ScrollBox));
    bar_->setGeometry(ToQRect(p.Bar));
    bar_->infoRect = ToQRect(p.Info);
    buttons_->setGeometry(ToQRect(p.Buttons));
    prev_->setGeometry(ToQRect(p.Prev));
    next_->setGeometry(ToQRect(p.Next));
    bar_->update();
    if (box_) {
      box_->setGeometry(0, 0, p.ScrollBox.Width(), p.ScrollBox.Height());
      box_->SyncBounds();
    }
    // The image box has its new size by now, so the scale shown follows the new fit.
    const Size scrollBox{p.ScrollBox.Width(), p.ScrollBox.Height()};
    if (box_ && !(scrollBox == scrollBoxSize_)) {
      scrollBoxSize_ = scrollBox;
      Guarded([&] { form_.ScrollBox1Resize(); });
    }
  }

  // The context menu at a global point. Its loop runs the host's events: a close the host asks
  // for meanwhile waits until it returns (the viewer is busy), and then no command runs.
  void ShowPopupMenu(const QPoint& at) {
    QMenu menu(form_widget_);
    menu.setObjectName(QStringLiteral("PopupMenu1"));
    // Its window is named too: tools that look for windows (screen readers, test drivers) find it.
    menu.setWindowTitle(QStringLiteral("PopupMenu1"));
    QMenu* reload = nullptr;
    AddMenuItems(&menu, form_.PopupMenuItems(ShiftHeld()), &reload);
    if (reload) {
      // "Screen Double Size" shows by the Shift state when the submenu opens.
      QObject::connect(reload, &QMenu::aboutToShow, reload, [this, reload] {
        Guarded([&] {
          reload->clear();
          AddMenuItems(reload, form_.ReloadSubmenuItems(ShiftHeld()), nullptr);
        });
      });
    }
    QPointer<TViewerFormWidget> form = form_widget_;
    QAction* chosen = menu.exec(at);
    if (!chosen || !form || form->closed) return;
    const uint32_t command = chosen->data().toUInt();
    if (command != mcNone) form_.MenuCommand(command);
  }

  // An error of a window the viewer opened (the source window's commands).
  void ReportError(const std::exception& e) {
    try {
      form_.ApplicationEvents1Exception(e);
    } catch (...) {
      // The report itself failed: nothing more can be shown.
    }
  }

  void ButtonClicked(bool previous) {
    Guarded([&] { form_.sbtNextClick(previous ? TArrowButton::sbtPrev : TArrowButton::sbtNext); });
  }

  // Runs a command of the viewer; an error escaping it is shown once, by the viewer's error
  // report, and never reaches the host's event loop.
  template <typename Fn>
  void Guarded(Fn&& fn) {
    TRestoreOnExit<int> depth(handlerDepth_);
    ++handlerDepth_;
    try {
      fn();
    } catch (const std::exception& e) {
      try {
        form_.ApplicationEvents1Exception(e);
      } catch (...) {
        // The report itself failed: nothing more can be shown.
      }
    } catch (...) {
      // Not ours to know: nothing escapes into the host's event loop.
    }
  }

 private:
  TfmSVG& form_;
  QPointer<QWidget> parent_;
  QPointer<TViewerFormWidget> form_widget_;
  QPointer<QWidget> scrollBox1_;
  QPointer<TBarWidget> bar_;
  QPointer<QWidget> buttons_;
  QPointer<TArrowButtonWidget> prev_, next_;
  QPointer<imagebox::ZoomImageBoxWidget> box_;
  QPointer<QTimer> backgroundTimer_;
  imagebox::TZoomImageBox orphanBox_;  // answers Box() once the widgets are gone
  Picture noPicture_;
  TBottomBarLook look_;
  TFormLayout layout_;
  Rect bounds_{};
  bool windowsMade_ = false;
  bool buttonsVisible_ = true;
  Size scrollBoxSize_{-1, -1};
  Bitmap prevGlyph_, nextGlyph_;
  TViewerDialogsQt dialogs_;
  int handlerDepth_ = 0;
};

void TBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& palette = this->palette();
  painter.fillRect(rect(), ToQColor(view_.Look().Color, palette));
  painter.setPen(ToQColor(view_.Look().FontColor, palette));
  painter.setFont(view_.BarFont());
  painter.drawText(infoRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(status));
}

void TArrowButtonWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& palette = this->palette();
  const QColor face = ToQColor(view_.Look().Color, palette);
  painter.fillRect(rect(), face);
  const bool pressed = press.Pressed();
  if (!view_.Look().FlatButtons || pressed) {
    // A raised or sunken edge, as the system draws a button's.
    painter.setPen(pressed ? palette.color(QPalette::Dark) : palette.color(QPalette::Light));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(pressed ? palette.color(QPalette::Light) : palette.color(QPalette::Dark));
    painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
  const Rect r{0, 0, width(), height()};
  const Bitmap& glyph = view_.Glyph(previous_);
  Bitmap keyed;
  if (!glyph.Empty() && KeyGlyphToFace(glyph, ToTColor(face), keyed)) {
    const Point at = GlyphPosition(r, {glyph.width, glyph.height}, pressed);
    painter.drawImage(at.x, at.y, ToQImage(keyed));
    return;
  }
  // Until the arrow glyphs are assigned, a plain triangle in the bar's text colour.
  const std::array<Point, 3> corners = ArrowTriangle(r, previous_, pressed);
  QPolygon triangle;
  for (const Point& c : corners) triangle << QPoint(c.x, c.y);
  const QColor text = ToQColor(view_.Look().FontColor, palette);
  painter.setPen(text);
  painter.setBrush(text);
  painter.drawPolygon(triangle);
}

void TArrowButtonWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const TArrowPress::TRelease release = press.Up(rect().contains(e->pos()));
  if (release.changed) update();
  if (release.click) view_.ButtonClicked(previous_);
}

// ---- The responsive wait ------------------------------------------------------------------------

// While a viewer waits for its converter, the host keeps painting and running its timers; user
// input reaches nobody (the host must not start a second load or close anything under the wait),
// except Esc in the viewer's own window, which gives the load up.
class TQtResponsiveWait final : public QObject, public IResponsiveWait {
 public:
  explicit TQtResponsiveWait(TViewerFormWidget* form) : form_(form) { qApp->installEventFilter(this); }
  ~TQtResponsiveWait() override { qApp->removeEventFilter(this); }

  bool Pump() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(kResponsivePumpMs));
    // Closed under the wait: nobody is left to show the result.
    return cancelled_ || !form_ || form_->closed;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        // Esc in the viewer's window; or anywhere in the host while that window is not shown yet
        // (a viewer being opened: the key is meant for the opening).
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && form_ &&
            (QApplication::activeWindow() == form_->window() || !form_->window()->isVisible()))
          cancelled_ = true;
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove: return true;
      default: return false;
    }
  }

 private:
  QPointer<TViewerFormWidget> form_;
  bool cancelled_ = false;
};

std::unique_ptr<IResponsiveWait> StartQtResponsiveWait(uintptr_t window) {
  auto* form = static_cast<TViewerFormWidget*>(ViewerWidgetOf(window));
  if (!form || !qApp) return nullptr;
  return std::make_unique<TQtResponsiveWait>(form);
}

}  // namespace

TViewerFormWidget::TViewerFormWidget(TQtViewerView& view, QWidget* parent) : QWidget(parent), view_(&view) {
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  LiveForms().insert(this);
}

TViewerFormWidget::~TViewerFormWidget() { LiveForms().erase(this); }

void TViewerFormWidget::resizeEvent(QResizeEvent*) {
  if (view_) view_->Relayout();
}

void TViewerFormWidget::focusInEvent(QFocusEvent*) {
  if (view_) view_->Guarded([&] { view_->Form().WMSetFocus(); });
}

void TViewerFormWidget::showEvent(QShowEvent*) {
  if (view_) view_->Guarded([&] { view_->Form().FormShow(); });
}

std::unique_ptr<TfmSVG> CreateParentedQt(QWidget* parent, const std::string& FileName, uintptr_t& HandleResult) {
  InitPictaraResources();
  InstallQtResponsiveWait();
  TInputClock::Instance();
  const QColor window = parent ? parent->palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Window);
  const bool dark = IsDarkWindowColor(static_cast<uint8_t>(window.red()), static_cast<uint8_t>(window.green()),
                                      static_cast<uint8_t>(window.blue()));
  TViewerEnvironment env;
  env.CreateView = [parent](TfmSVG& form) { return std::make_unique<TQtViewerView>(form, parent); };
  env.RereadSettings = [] { LoadSettings(); };
  return TfmSVG::CreateParented(env, FileName, HandleResult, dark);
}

QWidget* ViewerWidgetOf(uintptr_t handle) {
  auto* widget = reinterpret_cast<QWidget*>(handle);
  return handle != 0 && LiveForms().count(widget) != 0 ? widget : nullptr;
}

bool InHostMainWindow(const QWidget* widget) {
  const QWidget* window = widget ? widget->window() : nullptr;
  return window && IsHostMainWindowCaption(window->windowTitle().toStdString());
}

void MarkViewerClosedQt(QWidget* widget) {
  if (QWidget* form = ViewerWidgetOf(reinterpret_cast<uintptr_t>(widget))) static_cast<TViewerFormWidget*>(form)->closed = true;
}

void RunViewerCommandQt(TfmSVG& form, const std::function<void()>& command) {
  static_cast<TQtViewerView&>(form.View()).Guarded(command);
}

bool ViewerBusyQt(TfmSVG& form) { return static_cast<TQtViewerView&>(form.View()).Busy(); }

void InstallQtResponsiveWait() { SetResponsiveWaitFactory(&StartQtResponsiveWait); }

}  // namespace pictara

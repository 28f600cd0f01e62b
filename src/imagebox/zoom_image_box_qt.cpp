/*
 * Hosts the box in a Qt widget: Qt key, wheel and mouse events become calls on box_, and box_'s
 * scroll bar state is copied onto two child QScrollBars. Each paintEvent fills a client-sized
 * QImage through PaintInto, which draws the background, then either the cached smooth picture or a
 * nearest-pixel stretch, then any detail render on top. A quick paint on the delayed path starts a
 * single-shot timer whose timeout sets smoothDue_ and repaints, so the smooth picture follows once
 * painting pauses. Calls into box_ go through Guard, so exceptions stop there.
 */
#include "imagebox/zoom_image_box_qt.h"

#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "imagebox/smooth_picture.h"
#include "imagebox/surface.h"
#include "platform/input_qt.h"

namespace pictara::imagebox {

namespace {

// The surface points into the image's own pixels, so drawing on it changes the image, which must
// outlive it.
Surface SurfaceOf(QImage& image) {
  // Format_RGB32 is blue, green, red, unused in memory on the little-endian machines we build for:
  // the surface's own layout.
  return Surface{image.bits(), image.width(), image.height(), static_cast<size_t>(image.bytesPerLine())};
}

// Anything other than right or middle maps to left; callers filter with IsBoxButton first.
MouseButton ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return MouseButton::Right;
  if (b == Qt::MiddleButton) return MouseButton::Middle;
  return MouseButton::Left;
}

bool IsBoxButton(Qt::MouseButton b) { return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton; }

}  // namespace

ZoomImageBoxWidget::ZoomImageBoxWidget(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not erase the widget before paintEvent, which draws the whole client image itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  horz_ = new QScrollBar(Qt::Horizontal, this);
  vert_ = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {horz_, vert_}) {
    bar->hide();
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setSingleStep(kScrollStep);
    const bool horizontal = bar == horz_;
    // ApplyScrollBars sets values itself and raises valueChanged; applying_ keeps those echoes
    // from being reported back to box_ as user scrolling.
    connect(bar, &QScrollBar::valueChanged, this, [this, horizontal](int value) {
      if (!applying_) Guard([&] { box_.ScrollBarMoved(horizontal, value); });
    });
  }
  // The timeout only marks the smooth paint as due; the next PaintInto reads and clears that mark.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] {
    smoothDue_ = true;
    update();
  });
  SyncBounds();
}

ZoomImageBoxWidget::~ZoomImageBoxWidget() = default;

// ---- Picture and options ---------------------------------------------------------------------

void ZoomImageBoxWidget::SetPicture(Picture picture) {
  // The smooth cache key holds sizes and colours but no picture identity, so smoothValid_ must be
  // cleared here or the old picture's smooth image would be reused. displayTried_ lets Display()
  // rebuild lazily.
  picture_ = std::move(picture);
  display_.reset();
  detail_.reset();
  detailPlacement_.reset();
  displayTried_ = false;
  smoothValid_ = false;
  update();
}

void ZoomImageBoxWidget::SetDetail(Picture detail, const DetailPlacement& placement) {
  // The detail is converted without `transparent`; when conversion fails the placement is dropped
  // too, so DetailCovers and PaintDetail skip it.
  detail_ = MakeDisplayPicture(detail, false);
  if (detail_) detailPlacement_ = placement;
  else detailPlacement_.reset();  // no memory for it: the enlarged picture stays
  update();
}

void ZoomImageBoxWidget::ClearDetail() {
  // Without a placement there is nothing drawn, so no repaint.
  if (!detailPlacement_) return;
  detailPlacement_.reset();
  detail_.reset();
  update();
}

void ZoomImageBoxWidget::UpdateImageInfo() {
  Guard([&] { box_.UpdateImageInfo({picture_.Width(), picture_.Height()}); });
  update();
}

void ZoomImageBoxWidget::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void ZoomImageBoxWidget::SetProportional(bool value) {
  options_.proportional = value;
  update();
}

void ZoomImageBoxWidget::SetCenter(bool value) {
  options_.center = value;
  update();
}

void ZoomImageBoxWidget::SetResample(bool value) {
  if (value == options_.resample) return;
  options_.resample = value;
  // A pending timeout would still force one smooth paint through smoothDue_, so the timer is
  // stopped when resampling is turned off.
  if (!value) timer_.stop();
  update();
}

// No cache clearing is needed: the back colour is part of the smooth cache key.
void ZoomImageBoxWidget::SetResampleBackColor(TColor color) {
  if (color == options_.resampleBackColor) return;
  options_.resampleBackColor = color;
  update();
}

void ZoomImageBoxWidget::SetDrawBackground(bool value) {
  if (value == options_.drawBackground) return;
  options_.drawBackground = value;
  update();
}

void ZoomImageBoxWidget::SetBackgroundPicture(const Picture& tile) {
  // The tile itself is not in the smooth cache key, only tileGeneration_, so it is bumped to force
  // a redraw with the new tile.
  tile_ = MakeDisplayPicture(Picture{TileBitmap(tile)}, false);
  ++tileGeneration_;
  update();
}

const DisplayPicture* ZoomImageBoxWidget::Display() {
  if (!displayTried_ && !picture_.Empty()) {
    // A failed conversion leaves display_ empty and is not retried on each paint; only SetPicture
    // clears displayTried_.
    displayTried_ = true;  // once per picture: a failure leaves only the background
    display_ = MakeDisplayPicture(picture_, options_.transparent);
  }
  return display_ ? &*display_ : nullptr;
}

// ---- Box view --------------------------------------------------------------------------------------

void ZoomImageBoxWidget::LayoutChanged() {
  ApplyScrollBars();
  update();
}

void ZoomImageBoxWidget::SetAppCursor(int32_t cursorId) {
  switch (cursorId) {
    case crSizeAll: setCursor(Qt::SizeAllCursor); break;
    case crSizeNS: setCursor(Qt::SizeVerCursor); break;
    default: unsetCursor(); break;
  }
}

void ZoomImageBoxWidget::TakeFocus() {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void ZoomImageBoxWidget::ApplyScrollBars() {
  applying_ = true;
  const Size client = box_.ClientSize();
  // Qt's maximum is the range less the visible extent; range 1000 with extent 300 gives values 0
  // to 700 and a page step of 300. The bars sit just below and right of the client area.
  auto apply = [](QScrollBar* bar, const ScrollBarState& s, int32_t extent, const QRect& where) {
    if (s.visible) {
      bar->setRange(0, std::max(0, s.range - extent));
      bar->setPageStep(std::max(1, extent));
      bar->setValue(s.position);
      bar->setGeometry(where);
    }
    bar->setVisible(s.visible);
  };
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  apply(horz_, box_.HorzScrollBar(), client.width, QRect(0, client.height, client.width, thickness));
  apply(vert_, box_.VertScrollBar(), client.height, QRect(client.width, 0, thickness, client.height));
  applying_ = false;
}

void ZoomImageBoxWidget::SyncBounds() {
  // While scroll bars are being applied, box_'s bounds are not reset from inside that work.
  if (applying_) return;
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  Guard([&] { box_.SetBounds({width(), height()}, thickness, thickness); });
  ApplyScrollBars();
}

// ---- Painting ----------------------------------------------------------------------------------------

Rect ZoomImageBoxWidget::DisplayRect() const {
  const Rect& bounds = box_.Image().bounds;
  const Rect r = ComputeDisplayRect({picture_.Width(), picture_.Height()}, {bounds.Width(), bounds.Height()},
                                    {box_.Image().stretch, options_.proportional, options_.center});
  return DisplayInBox(r, bounds);
}

void ZoomImageBoxWidget::paintEvent(QPaintEvent*) {
  const Size client = box_.ClientSize();
  if (client.width <= 0 || client.height <= 0) return;
  // The whole client is redrawn each time, with the clip set to the full image; a failed
  // allocation leaves the previous contents.
  QImage image(client.width, client.height, QImage::Format_RGB32);
  if (image.isNull()) return;
  PaintInto(image, Rect{0, 0, client.width, client.height});
  QPainter painter(this);
  painter.drawImage(0, 0, image);
  if (box_.HorzScrollBar().visible && box_.VertScrollBar().visible) {
    // The corner between the two bars.
    painter.fillRect(QRect(client.width, client.height, width() - client.width, height() - client.height),
                     palette().color(QPalette::Window));
  }
}

void ZoomImageBoxWidget::PaintInto(QImage& image, const Rect& clip) {
  const Surface surface = SurfaceOf(image);
  const Rect& bounds = box_.Image().bounds;
  const Rect display = DisplayRect();
  const Rect relative{display.left - bounds.left, display.top - bounds.top, display.right - bounds.left,
                      display.bottom - bounds.top};
  const bool opaque = IsImageOpaque(!picture_.Empty(), GraphicIsTransparent(picture_, options_.transparent), relative,
                                    {bounds.Width(), bounds.Height()});
  // When the picture covers its bounds, only the bands around them need the box colour; otherwise
  // the whole clip is filled first.
  if (opaque) {
    for (const Rect& band : BandsAround(bounds, {surface.width, surface.height})) FillRect(surface, band, color_, clip);
  } else {
    FillRect(surface, clip, color_, clip);
  }
  // Read and cleared at once, so one timeout forces at most one smooth attempt. lastSmooth_ is set
  // again only when a smooth paint succeeds.
  const bool smoothDue = smoothDue_;
  smoothDue_ = false;
  lastSmooth_ = false;
  if (bounds.Width() <= 0 || bounds.Height() <= 0) return;

  const PaintPath path = ChoosePaintPath({options_.resample, !picture_.Empty(), {picture_.Width(), picture_.Height()},
                                          display, options_.resampleDelay});
  // Where a detail render covers all that is visible, the quick paint is all that goes beneath it:
  // a smooth paint would have nothing to improve.
  const bool covered = DetailCovers(display, clip);
  // A failed smooth paint falls through to the quick paint below.
  if ((smoothDue || path == PaintPath::Resampled) && !covered) {
    if (PaintSmooth(image, display)) {
      lastSmooth_ = true;
      // The smooth picture never goes over a detail render.
      PaintDetail(surface, display, clip);
      return;
    }
  }
  // The quick paint: the background under the picture, then the picture scaled by nearest pixel.
  if (options_.drawBackground && tile_) DrawTiled(surface, display, tile_->bitmap, tile_->hasAlpha, clip);
  else FillRect(surface, display, options_.resampleBackColor, clip);
  if (const DisplayPicture* d = Display()) StretchDraw(surface, display, d->bitmap, d->hasAlpha, clip);
  // Not restarted after a timer-driven paint, so a smooth paint that keeps failing does not loop;
  // restarting on each quick paint delays the smooth one until paints pause for resampleDelay
  // milliseconds.
  if (path == PaintPath::StretchedThenTimer && !smoothDue && !covered) timer_.start(std::max(0, options_.resampleDelay));
  PaintDetail(surface, display, clip);
}

bool ZoomImageBoxWidget::DetailCovers(const Rect& display, const Rect& clip) const {
  if (!detailPlacement_ || !detail_) return false;
  const std::optional<Rect> target = DetailTarget(*detailPlacement_, display);
  return target && DetailCoversVisible(*target, display, clip);
}

void ZoomImageBoxWidget::PaintDetail(const Surface& surface, const Rect& display, const Rect& clip) {
  if (!detailPlacement_ || !detail_) return;
  const std::optional<Rect> target = DetailTarget(*detailPlacement_, display);
  if (!target) return;  // made for another zoom: the picture beneath shows
  // Only the part of the target inside the clip is redrawn, but the tile is laid out from the
  // display rectangle.
  const Rect area{std::max(target->left, clip.left), std::max(target->top, clip.top),
                  std::min(target->right, clip.right), std::min(target->bottom, clip.bottom)};
  if (area.Width() <= 0 || area.Height() <= 0) return;
  // The same background as under the picture (the tile anchored at the picture's corner), so
  // transparent parts look the same inside and outside the detail.
  if (options_.drawBackground && tile_) DrawTiled(surface, display, tile_->bitmap, tile_->hasAlpha, area);
  else FillRect(surface, display, options_.resampleBackColor, area);
  StretchDraw(surface, *target, detail_->bitmap, detail_->hasAlpha, area);
}

bool ZoomImageBoxWidget::PaintSmooth(QImage& image, const Rect& display) {
  const DisplayPicture* source = Display();
  if (!source || display.Width() <= 0 || display.Height() <= 0) return false;
  const std::optional<SmoothPaintPlan> plan = PlanSmoothPaint({{source->bitmap.width, source->bitmap.height},
                                                               display, Rect{0, 0, image.width(), image.height()},
                                                               options_.drawBackground});
  if (!plan) return false;
  const bool tiled = options_.drawBackground && tile_.has_value();
  const SmoothPaintKey key{{display.Width(), display.Height()}, plan->part, plan->block, tiled,
                           options_.resampleBackColor, tileGeneration_};
  // The smooth image is rebuilt only when the key changes; scrolling within the same block and
  // part reuses it.
  if (!smoothValid_ || !(smoothKey_ == key)) {
    // Cleared before rebuilding so an allocation or drawing failure cannot leave a half-made image
    // marked valid; the next call tries again.
    smoothValid_ = false;
    smooth_ = QImage(plan->part.Width(), plan->part.Height(), QImage::Format_RGB32);
    if (smooth_.isNull()) return false;
    SmoothPictureInputs in;
    in.plan = &*plan;
    in.source = source;
    in.displayed = {display.Width(), display.Height()};
    in.tile = tiled ? &*tile_ : nullptr;
    in.backColor = options_.resampleBackColor;
    if (!DrawSmoothPicture(SurfaceOf(smooth_), in)) return false;
    smoothKey_ = key;
    smoothValid_ = true;
  }
  QPainter painter(&image);
  // The cached image is placed at the plan's target inside the client image, over the background
  // already drawn.
  painter.drawImage(plan->target.left, plan->target.top, smooth_);
  return true;
}

// ---- Input -------------------------------------------------------------------------------------------

void ZoomImageBoxWidget::Guard(const std::function<void()>& body) {
  // Exceptions from box_ or handlers go to OnError when it is set; others are swallowed.
  try {
    body();
  } catch (const std::exception& e) {
    if (OnError) OnError(e);
  } catch (...) {
    // Not ours to know: nothing escapes into the host's event loop.
  }
}

bool ZoomImageBoxWidget::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(e);
    const uint16_t vk = VirtualKeyOf(*key);
    // Accepting the override makes Qt deliver the key as a key press to this widget rather than
    // firing a shortcut.
    if (vk != 0 && KeepsKey && KeepsKey(vk, ShiftStateOf(key->modifiers(), QGuiApplication::mouseButtons()))) {
      e->accept();
      return true;
    }
  }
  return QWidget::event(e);
}

void ZoomImageBoxWidget::resizeEvent(QResizeEvent*) { SyncBounds(); }

void ZoomImageBoxWidget::keyPressEvent(QKeyEvent* e) {
  uint16_t key = VirtualKeyOf(*e);
  // Keys with no virtual key are ignored so a parent can handle them.
  if (key == 0) {
    e->ignore();
    return;
  }
  const ShiftState shift = ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons());
  bool consumed = false;
  Guard([&] {
    if (OnKeyPreview) OnKeyPreview(key, shift);
    // OnKeyPreview sees every key first; a key that is zero by now counts as consumed without
    // reaching box_.
    consumed = key == 0 || box_.KeyDown(key, shift);
  });
  if (consumed) e->accept();
  else e->ignore();
}

void ZoomImageBoxWidget::wheelEvent(QWheelEvent* e) {
  const ShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  // The returned rest is kept in wheelRest_ and fed into the next call, with 120 as the unit;
  // positive steps scroll one way, negative the other.
  const WheelSteps wheel = TakeWheelSteps(wheelRest_, e->angleDelta().y(), 120);
  wheelRest_ = wheel.rest;
  Guard([&] {
    for (int32_t i = 0; i < wheel.steps; ++i) box_.MouseWheel(true, shift);
    for (int32_t i = 0; i > wheel.steps; --i) box_.MouseWheel(false, shift);
  });
  e->accept();  // handled: no scrolling of any parent
}

void ZoomImageBoxWidget::contextMenuEvent(QContextMenuEvent* e) {
  if (!OnContextMenu) return;
  // From the keyboard: at the box's top left corner, as on Windows.
  const QPoint at = e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : e->globalPos();
  OnContextMenu(at);
}

void ZoomImageBoxWidget::mousePressEvent(QMouseEvent* e) {
  if (!IsBoxButton(e->button())) return;
  const ClientPoint p{e->pos().x(), e->pos().y()};
  const MouseButton button = ButtonOf(e->button());
  // Qt holds the mouse for the widget while a button is down: the capture is implicit.
  const MouseRoute route = RouteMouse(dragging_, {.event = MouseEvent::Press, .button = button,
                                                  .overImage = IsOverImage(p, box_.Image().bounds, box_.ClientSize())});
  dragging_ = route.dragging;
  const ShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  Guard([&] {
    if (route.toImage) box_.ImageMouseDown(button, shift, box_.ToPicture(p));
    else box_.BoxMouseDown(button, shift, p);
  });
}

void ZoomImageBoxWidget::mouseMoveEvent(QMouseEvent* e) {
  const ClientPoint p{e->pos().x(), e->pos().y()};
  // Mouse tracking is off, so moves arrive only while a button is down; those not routed to the
  // image are dropped.
  if (!RouteMouse(dragging_, {.event = MouseEvent::Move, .overImage = IsOverImage(p, box_.Image().bounds, box_.ClientSize())})
           .toImage)
    return;
  const ShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  Guard([&] { box_.ImageMouseMove(shift, box_.ToPicture(p)); });
}

void ZoomImageBoxWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!IsBoxButton(e->button())) return;
  const ClientPoint p{e->pos().x(), e->pos().y()};
  const MouseButton button = ButtonOf(e->button());
  const MouseRoute route = RouteMouse(dragging_, {.event = MouseEvent::Release, .button = button,
                                                  .overImage = IsOverImage(p, box_.Image().bounds, box_.ClientSize()),
                                                  .buttonsStillDown = e->buttons() != Qt::NoButton});
  dragging_ = route.dragging;
  const ShiftState shift = ShiftStateOf(e->modifiers(), e->buttons());
  if (route.toImage) Guard([&] { box_.ImageMouseUp(button, shift, box_.ToPicture(p)); });
}

}  // namespace pictara::imagebox

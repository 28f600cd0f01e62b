// The image box as a Qt widget: the picture fitted or zoomed, panned by drag, wheel, keys and its
// scroll bars, painted quickly scaled at once and smoothly resampled after a pause. Every decision
// is the portable TZoomImageBox's and the paint plans'; this widget feeds them its size and the
// user's input and carries out their answers (the Win32 control's twin).
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "imagebox/paint_plan.h"
#include "imagebox/surface.h"
#include "imagebox/zoom_image.h"
#include "imagebox/zoom_image_box.h"

class QScrollBar;

namespace pictara::imagebox {

class ZoomImageBoxWidget final : public QWidget, private IZoomBoxView {
 public:
  explicit ZoomImageBoxWidget(QWidget* parent);
  ~ZoomImageBoxWidget() override;

  TZoomImageBox& Box() { return box_; }

  void SetPicture(Picture picture);
  const Picture& GetPicture() const { return picture_; }
  void UpdateImageInfo();

  void SetColor(TColor color);
  void SetProportional(bool value);
  void SetCenter(bool value);
  void SetResample(bool value);
  void SetResampleBackColor(TColor color);
  void SetDrawBackground(bool value);
  void SetBackgroundPicture(const Picture& tile);
  bool HasBackgroundPicture() const { return tile_.has_value(); }

  // The form sees every key before the box does; a key set to 0 is consumed.
  std::function<void(uint16_t& key, ShiftState shift)> OnKeyPreview;
  // A key the viewer keeps from the host's shortcuts (ShortcutOverride).
  std::function<bool(uint16_t key, ShiftState shift)> KeepsKey;
  std::function<void(const std::exception&)> OnError;
  // The context menu is asked for over the box (right click, or the menu key) at a global point.
  std::function<void(const QPoint& globalPos)> OnContextMenu;

  // A sharper rendering of a part of the picture at the scale it is shown (the viewer's detail
  // renders): painted over the enlarged picture where it covers, while the displayed size is the
  // one it was made for. A new picture drops it.
  void SetDetail(Picture detail, const DetailPlacement& placement);
  void ClearDetail();
  // Where the whole picture is painted, in the widget's coordinates.
  Rect PictureDisplayRect() const { return DisplayRect(); }

  // The box takes the widget's size now (a hidden widget is told of a new size only when shown).
  void SyncBounds();

  // The smooth paint is waiting for its timer.
  bool SmoothPaintPending() const { return timer_.isActive(); }
  // What the last paint drew: the smooth picture (true) or the quick one.
  bool LastPaintSmooth() const { return lastSmooth_; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  // IZoomBoxView
  void LayoutChanged() override;
  void SetAppCursor(int32_t cursorId) override;
  void TakeFocus() override;

  void ApplyScrollBars();
  Rect DisplayRect() const;
  void PaintInto(QImage& image, const Rect& clip);
  bool PaintSmooth(QImage& image, const Rect& display);
  bool DetailCovers(const Rect& display, const Rect& clip) const;
  void PaintDetail(const Surface& surface, const Rect& display, const Rect& clip);
  void Guard(const std::function<void()>& body);
  const DisplayPicture* Display();

  TZoomImageBox box_{this};
  Picture picture_;
  ZoomImageOptions options_;
  TColor color_ = 0x00FFFFFF;
  std::optional<DisplayPicture> display_;
  bool displayTried_ = false;
  std::optional<DisplayPicture> tile_;
  std::optional<DisplayPicture> detail_;
  std::optional<DetailPlacement> detailPlacement_;
  uint64_t tileGeneration_ = 0;
  QImage smooth_;
  SmoothPaintKey smoothKey_;
  bool smoothValid_ = false;
  bool lastSmooth_ = false;
  bool smoothDue_ = false;  // the timer has fired: the next paint is the smooth one
  QTimer timer_;
  QScrollBar* horz_ = nullptr;
  QScrollBar* vert_ = nullptr;
  bool applying_ = false;
  bool dragging_ = false;
  int32_t wheelRest_ = 0;
};

}  // namespace pictara::imagebox

/*
 * Decides what the image box paints and where its mouse messages go, as pure functions of plain
 * geometry and flags, with no shared state. PlanSmoothPaint picks the picture block to resample,
 * where it lands and which method makes it. DetailTarget and DetailCoversVisible place a detail
 * raster and tell whether it hides the whole visible display. The window code calls these and
 * carries out the answers.
 */
#include "imagebox/paint_plan.h"

#include <algorithm>

#include "imagebox/zoom_image.h"

namespace pictara::imagebox {

std::optional<SmoothPaintPlan> PlanSmoothPaint(const SmoothPaintInputs& in) {
  const Rect& r = in.display;
  const int32_t pw = in.picture.width, ph = in.picture.height;
  if (pw <= 0 || ph <= 0 || r.Width() <= 0 || r.Height() <= 0) return std::nullopt;
  SmoothPaintPlan plan;
  plan.part = {0, 0, r.Width(), r.Height()};
  plan.block = {0, 0, pw, ph};
  // A display too large to resample whole is cut to its part inside the clip, and VisiblePart
  // finds each axis's matching source range.
  if (!ResampleSizeAllowed({r.Width(), r.Height()})) {
    const Rect& clip = in.clip;
    const Rect visible{std::max(r.left, clip.left), std::max(r.top, clip.top), std::min(r.right, clip.right),
                       std::min(r.bottom, clip.bottom)};
    if (visible.Width() <= 0 || visible.Height() <= 0) return std::nullopt;
    const AxisPart x = VisiblePart(pw, r.Width(), visible.left - r.left, visible.right - r.left);
    const AxisPart y = VisiblePart(ph, r.Height(), visible.top - r.top, visible.bottom - r.top);
    plan.part = Rect::FromBounds(x.targetStart, y.targetStart, x.targetSize, y.targetSize);
    plan.block = {x.sourceStart, y.sourceStart, x.sourceEnd, y.sourceEnd};
    if (!ResampleSizeAllowed({plan.part.Width(), plan.part.Height()}) || plan.block.Width() <= 0 ||
        plan.block.Height() <= 0)
      return std::nullopt;
  }
  // The part is relative to the display rectangle, so the display's top-left corner is added to
  // bring it to box coordinates.
  plan.target = {r.left + plan.part.left, r.top + plan.part.top, r.left + plan.part.right, r.top + plan.part.bottom};
  plan.wholePicture = plan.block == Rect{0, 0, pw, ph};
  // A tile or colour background always takes the alpha path. Otherwise a part of 400x300 from a
  // 200x150 block is enlarging, so ResampleFlattened; 100x75 or an equal size gives
  // HalftoneFlattened.
  if (in.drawBackground)
    plan.method = SmoothMethod::ResampleOverBackground;
  else if (plan.part.Width() > plan.block.Width() || plan.part.Height() > plan.block.Height())
    plan.method = SmoothMethod::ResampleFlattened;
  else
    plan.method = SmoothMethod::HalftoneFlattened;
  return plan;
}

std::optional<Rect> DetailTarget(const DetailPlacement& placement, const Rect& display) {
  if (placement.displayed != Size{display.Width(), display.Height()}) return std::nullopt;
  const Rect& a = placement.area;
  if (a.Width() <= 0 || a.Height() <= 0) return std::nullopt;
  return Rect{display.left + a.left, display.top + a.top, display.left + a.right, display.top + a.bottom};
}

bool DetailCoversVisible(const Rect& target, const Rect& display, const Rect& clip) {
  const Rect visible{std::max(display.left, clip.left), std::max(display.top, clip.top),
                     std::min(display.right, clip.right), std::min(display.bottom, clip.bottom)};
  // With nothing of the display visible, nothing beneath the detail could show, so it counts as
  // covering.
  if (visible.Width() <= 0 || visible.Height() <= 0) return true;
  return target.left <= visible.left && target.top <= visible.top && target.right >= visible.right &&
         target.bottom >= visible.bottom;
}

std::array<Rect, 4> BandsAround(const Rect& bounds, Size client) {
  // Top and bottom bands span the client's width; the side bands lie only between bounds.top and
  // bounds.bottom, so no two bands overlap.
  return {Rect{0, 0, client.width, bounds.top}, Rect{0, bounds.bottom, client.width, client.height},
          Rect{0, bounds.top, bounds.left, bounds.bottom}, Rect{bounds.right, bounds.top, client.width, bounds.bottom}};
}

Rect DisplayInBox(const Rect& d, const Rect& b) {
  return {d.left + b.left, d.top + b.top, d.right + b.left, d.bottom + b.top};
}

bool IsOverImage(ClientPoint p, const Rect& b, Size client) {
  return p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom && p.x >= 0 && p.y >= 0 &&
         p.x < client.width && p.y < client.height;
}

MouseRoute RouteMouse(bool dragging, const MouseInput& input) {
  const bool left = input.button == MouseButton::Left;
  switch (input.event) {
    case MouseEvent::Press:
      return {input.overImage, left ? input.overImage : dragging, true, false};
    case MouseEvent::Move:
      return {dragging || input.overImage, dragging, false, false};
    case MouseEvent::Release:
      return {left ? dragging || input.overImage : input.overImage, left ? false : dragging, false,
              !input.buttonsStillDown};
    case MouseEvent::CaptureLost:
      // Capture lost to another window mid-drag is handed to the picture as a left release, ending
      // the drag.
      if (dragging && !input.lostToItself) return {true, false, false, false};
      return {false, dragging, false, false};
  }
  return {false, dragging, false, false};
}

Size BoxArea(Size client, bool vertBarShown, bool horzBarShown, int32_t vertBarWidth, int32_t horzBarHeight) {
  // The client area excludes the bars the window shows now, so their sizes are added back.
  return {client.width + (vertBarShown ? vertBarWidth : 0), client.height + (horzBarShown ? horzBarHeight : 0)};
}

}  // namespace pictara::imagebox

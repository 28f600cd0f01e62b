/*
 * Decides when and how to render a sharper "detail" raster for the part of an enlarged picture
 * that is in view. VisiblePictureArea and PlanDetailRender work in displayed-picture coordinates:
 * they widen the visible part by a margin, scale the whole picture down to the converter's side
 * limit, and map the covering pixels back onto the screen. DetailServes tests whether an existing
 * placement still covers the view. PlanDetailStep combines these tests with the support state, the
 * running render and the shown render to decide what to drop, end or start.
 */
#include "viewer/crisp_zoom.h"

#include <algorithm>
#include <cmath>

namespace pictara {

namespace {

// value × num / den rounded down, and rounded up, in 64 bits (num, den > 0).
int32_t ScaleDown(int64_t value, int64_t num, int64_t den) {
  const int64_t p = value * num;
  // Negative products are rounded towards minus infinity: ScaleDown(-3, 1, 2) gives -((3 + 1) / 2)
  // = -2, which is the floor of -1.5.
  return static_cast<int32_t>(p >= 0 ? p / den : -((-p + den - 1) / den));
}
// The ceiling, obtained by negating the floor of the negated value: ScaleUp(3, 1, 2) gives 2.
int32_t ScaleUp(int64_t value, int64_t num, int64_t den) { return -ScaleDown(-value, num, den); }
int32_t ScaleRound(int64_t value, int64_t num, int64_t den) {
  // Rounds half up for non-negative values: (5, 1, 2) gives (10 + 2) / 4 = 3.
  return static_cast<int32_t>((2 * value * num + den) / (2 * den));
}

}  // namespace

bool ShownEnlarged(const TDetailView& v) {
  return v.raster.IsPositive() && (v.display.Width() > v.raster.width || v.display.Height() > v.raster.height);
}

Rect VisiblePictureArea(const TDetailView& v) {
  const Rect& d = v.display;
  // The window clipped into picture coordinates: with display.left at -100, a width of 1000 and a
  // client 800 wide, the columns run from 100 to 900.
  const Rect r{std::max(0, -d.left), std::max(0, -d.top), std::min(d.Width(), v.client.width - d.left),
               std::min(d.Height(), v.client.height - d.top)};
  if (r.Width() <= 0 || r.Height() <= 0) return {};
  return r;
}

std::optional<TDetailPlan> PlanDetailRender(const TDetailView& view, int32_t maxSide) {
  if (!ShownEnlarged(view)) return std::nullopt;
  const Rect visible = VisiblePictureArea(view);
  if (visible.Width() <= 0 || visible.Height() <= 0) return std::nullopt;
  const int32_t dw = view.display.Width(), dh = view.display.Height();
  // The margin lets a short pan stay sharp without a new render.
  const int32_t mx = view.client.width / 4, my = view.client.height / 4;
  // The margin is clipped to the picture, so the area never reaches past its displayed edges.
  const Rect area{std::max(0, visible.left - mx), std::max(0, visible.top - my), std::min(dw, visible.right + mx),
                  std::min(dh, visible.bottom + my)};

  maxSide = std::clamp(maxSide, 1, kConverterMaxSide);
  Size scaled{dw, dh};
  const int32_t longer = std::max(dw, dh);
  if (longer > maxSide) {
    // The longer side becomes exactly maxSide: a 20000×10000 display with a maxSide of 8000 gives
    // 8000×4000.
    scaled = {std::max(1, ScaleRound(dw, maxSide, longer)), std::max(1, ScaleRound(dh, maxSide, longer))};
  }
  TDetailPlan plan;
  plan.Placement.displayed = {dw, dh};
  if (scaled == Size{dw, dh}) {
    // At the shown scale the window's pixels are the displayed pixels one for one.
    plan.Region = {scaled, {area.left, area.top}, {area.Width(), area.Height()}};
    plan.Placement.area = area;
    return plan;
  }
  // Below it: the scaled pixels that cover the area, and the displayed area they land on, rounded
  // to whole screen pixels (within half a pixel of where the drawing is).
  const int32_t left = std::max(0, ScaleDown(area.left, scaled.width, dw));
  const int32_t top = std::max(0, ScaleDown(area.top, scaled.height, dh));
  const int32_t right = std::min(scaled.width, ScaleUp(area.right, scaled.width, dw));
  const int32_t bottom = std::min(scaled.height, ScaleUp(area.bottom, scaled.height, dh));
  if (right <= left || bottom <= top) return std::nullopt;
  plan.Region = {scaled, {left, top}, {right - left, bottom - top}};
  // Mapped back to displayed pixels, left 400 gives 1000, which is at or before area.left 1001, so
  // the placement still covers the area.
  plan.Placement.area = {ScaleRound(left, dw, scaled.width), ScaleRound(top, dh, scaled.height),
                         ScaleRound(right, dw, scaled.width), ScaleRound(bottom, dh, scaled.height)};
  return plan;
}

bool DetailServes(const imagebox::DetailPlacement& placement, const TDetailView& view) {
  // A different displayed size, such as after a zoom change, makes every placement stale whatever
  // its area is.
  if (placement.displayed != Size{view.display.Width(), view.display.Height()}) return false;
  const Rect visible = VisiblePictureArea(view);
  if (visible.Width() <= 0 || visible.Height() <= 0) return false;
  const Rect& a = placement.area;
  // The placement must contain the whole visible part; partial overlap does not count.
  return a.left <= visible.left && a.top <= visible.top && a.right >= visible.right && a.bottom >= visible.bottom;
}

TDetailStep PlanDetailStep(const TDetailInputs& in) {
  TDetailStep step;
  const bool usable = in.Enabled && in.Support != TRegionSupport::Unsupported && in.View && !in.FileChanged &&
                      ShownEnlarged(*in.View);
  // When detail cannot be used, any shown detail is dropped and any running one is ended; nothing
  // is started.
  if (!usable) {
    step.DropShown = in.Shown.has_value();
    step.EndRunning = in.Running.has_value();
    return step;
  }
  const TDetailView& view = *in.View;
  const bool shownServes = in.Shown && DetailServes(*in.Shown, view);
  step.DropShown = in.Shown && !shownServes;
  step.EndRunning = in.Running && !DetailServes(*in.Running, view);
  const bool running = in.Running && !step.EndRunning;
  // Nothing new starts until the view has settled, or while a shown or running detail already
  // covers it.
  if (!in.Settled || shownServes || running) return step;
  const Size displayed{view.display.Width(), view.display.Height()};
  // A displayed size at which a render failed earlier is not tried again.
  if (std::find(in.FailedAt.begin(), in.FailedAt.end(), displayed) != in.FailedAt.end()) return step;
  switch (in.Support) {
    // Unknown support asks the probe first; a render is only planned once support is known.
    case TRegionSupport::Unknown: step.StartProbe = true; break;
    case TRegionSupport::Probing: break;
    case TRegionSupport::Supported: step.Start = PlanDetailRender(view); break;
    case TRegionSupport::Unsupported: break;
  }
  return step;
}

}  // namespace pictara

// Crisp zoom: while the picture is shown enlarged, the part in view is rendered again at the scale
// it is shown (a "detail render"), so that edges stay sharp instead of being the loaded raster's
// pixels blown up. Here are the rules without any process or window: when a detail render is
// wanted, which window of the drawing at which scale it asks for, and when a render (shown or
// running) no longer serves the view.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "imagebox/paint_plan.h"
#include "render/convert_plan.h"
#include "render/region_support.h"

namespace pictara {

// The view must have been still this long (after a zoom step, a scroll, a pan or a resize) before
// a detail render is asked for: every step of a quick zoom or pan would otherwise start one.
inline constexpr uint32_t kCrispSettleMs = 250;
// The longer side of the whole scaled drawing a detail render may ask for. Drawings with group
// opacity or filters make rsvg-convert allocate surfaces of the whole scaled drawing: about
// 0.26 s and 92 MB at 6400 px, 1.8 s and 980 MB at 25600 px, and above 32767 px it refuses. At
// 8192 px such a drawing stays near 150 MB and half a second; deeper zooms enlarge from there.
inline constexpr int32_t kDetailMaxSide = 8192;
// rsvg-convert's own limit on a surface side; the cap never goes beyond it.
inline constexpr int32_t kConverterMaxSide = 32767;
// A detail render that has not ended by then is ended, and not asked for again at that scale.
inline constexpr uint32_t kDetailTimeLimitMs = 5000;

// The view as the image box shows it.
struct TDetailView {
  Size raster;    // the loaded raster's pixel size
  Rect display;   // where the whole picture is displayed, in box client coordinates
  Size client;    // the box's client size
  friend bool operator==(const TDetailView&, const TDetailView&) = default;
};

// More shown pixels than raster pixels along either side.
bool ShownEnlarged(const TDetailView& view);

// The part of the displayed picture inside the client area, in displayed-picture coordinates
// (empty when none is).
Rect VisiblePictureArea(const TDetailView& view);

struct TDetailPlan {
  TConvertRegion Region;
  imagebox::DetailPlacement Placement;
  friend bool operator==(const TDetailPlan&, const TDetailPlan&) = default;
};

// The window to render for the view: the visible part plus a quarter of the client size on each
// side, clipped to the picture, of the whole drawing scaled to the displayed size, or, when that
// size's longer side is above `maxSide`, to the largest size within it (aspect kept). nullopt
// when nothing of the picture is visible or the view is not enlarged.
std::optional<TDetailPlan> PlanDetailRender(const TDetailView& view, int32_t maxSide = kDetailMaxSide);

// A render placed so still serves the view: made for the displayed size shown now and covering
// all of the visible part.
bool DetailServes(const imagebox::DetailPlacement& placement, const TDetailView& view);

// Everything the viewer knows when it looks at detail renders (from its timer).
struct TDetailInputs {
  bool Enabled = false;  // CrispZoom on, rsvg-convert the renderer
  TRegionSupport Support = TRegionSupport::Unknown;  // of the renderer's program
  std::optional<TDetailView> View;  // none: no picture shown
  bool Settled = false;             // the view has been still for kCrispSettleMs
  bool FileChanged = false;         // the file is no longer what the load converted
  std::optional<imagebox::DetailPlacement> Shown;
  std::optional<imagebox::DetailPlacement> Running;
  // Displayed sizes at which a render failed or ran out of time: not asked for again.
  std::vector<Size> FailedAt;
};

struct TDetailStep {
  bool DropShown = false;   // the shown render is stale: the enlarged raster again
  bool EndRunning = false;  // the running render is stale: ended, its output deleted
  bool StartProbe = false;  // ask the program whether it can render windows
  std::optional<TDetailPlan> Start;
  friend bool operator==(const TDetailStep&, const TDetailStep&) = default;
};

TDetailStep PlanDetailStep(const TDetailInputs& in);

}  // namespace pictara

// What the image box window paints, decided without a window: the smooth paint's plan, the bands
// of the box colour around an opaque picture, the picture's place in box coordinates, the hit test
// over the picture, wheel steps, the mouse capture and the area the box lays out in. The Win32 control
// (zoom_image_box_win.cpp) asks these and carries out the answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/geometry.h"
#include "base/wheel.h"
#include "base/shift_state.h"
#include "imagebox/zoom_geometry.h"

namespace pictara::imagebox {

// How the smooth picture is made.
enum class SmoothMethod {
  // The picture resampled with its alpha and laid over the background (tile or colour).
  ResampleOverBackground,
  // Enlarging without a tile: flattened onto the back colour, then resampled (the system's
  // halftone stretch only replicates or shifts pixels when enlarging).
  ResampleFlattened,
  // Shrinking without a tile: flattened onto the back colour, then the system's area-averaging
  // (halftone) stretch.
  HalftoneFlattened,
};

struct SmoothPaintInputs {
  Size picture;          // the drawable picture's pixel size
  Rect display;          // where the whole picture is displayed (box coordinates)
  Rect clip;             // what is being painted (box coordinates)
  bool drawBackground = false;
};

struct SmoothPaintPlan {
  Rect part;    // what the smooth bitmap covers, relative to the display rectangle
  Rect block;   // the block of the picture it is made from
  Rect target;  // where the smooth bitmap goes (box coordinates)
  bool wholePicture = true;  // block is the whole picture
  SmoothMethod method = SmoothMethod::ResampleOverBackground;
  friend bool operator==(const SmoothPaintPlan&, const SmoothPaintPlan&) = default;
};

// When the smooth paint is due: once the picture has been still for the delay. Every quick paint
// (a scroll, a zoom step, a resize) moves the due time on; a timer message that arrives before it
// (a timer started for an earlier paint) waits for the rest. Times are a millisecond clock that
// may wrap.
struct SmoothPaintSchedule {
  uint32_t due = 0;
  void Restart(uint32_t now, int32_t delayMs) { due = now + static_cast<uint32_t>(delayMs < 0 ? 0 : delayMs); }
  // Milliseconds still to wait at `now`; 0 when the smooth paint is due.
  uint32_t Remaining(uint32_t now) const {
    const auto left = static_cast<int32_t>(due - now);
    return left > 0 ? static_cast<uint32_t>(left) : 0;
  }
};

// The whole picture at its displayed size, or, for a display too large to resample whole, the
// visible part of it. nullopt when there is nothing to resample (no picture, an empty display,
// nothing of it visible, a visible part still too large): the quick paint stays.
std::optional<SmoothPaintPlan> PlanSmoothPaint(const SmoothPaintInputs& in);

// A sharper rendering of a part of the picture, made at the scale the picture is shown (or, for
// a very deep zoom, at a smaller scale and enlarged from there).
struct DetailPlacement {
  // The displayed picture size it was rendered for: at any other size it is not painted.
  Size displayed;
  // Where its pixels go, in displayed-picture coordinates (origin at the picture's top-left
  // corner). Larger than the bitmap when it was rendered below the shown scale.
  Rect area;
  friend bool operator==(const DetailPlacement&, const DetailPlacement&) = default;
};

// Where the detail goes in box coordinates for a picture displayed at `display`; nullopt when it
// was made for another displayed size (a zoom step since: the enlarged raster shows at once).
std::optional<Rect> DetailTarget(const DetailPlacement& placement, const Rect& display);

// The detail's target covers all of the display inside `clip`: the raster painted beneath it
// would never be seen, and the deferred smooth paint has nothing to improve.
bool DetailCoversVisible(const Rect& target, const Rect& display, const Rect& clip);

// What the finished smooth bitmap was made from: while it stays equal, a repaint (after a mere
// scroll) copies the bitmap instead of making it again.
struct SmoothPaintKey {
  Size displayed;
  Rect part;
  Rect block;
  bool tiled = false;
  uint32_t backColor = 0;
  uint64_t tileGeneration = 0;
  friend bool operator==(const SmoothPaintKey&, const SmoothPaintKey&) = default;
};

// The four bands of the client area around the image's bounds (above, below, left, right), which
// the box colour fills when the picture paints everything under itself. Bands may be empty.
std::array<Rect, 4> BandsAround(const Rect& bounds, Size client);

// The display rectangle (relative to the image's bounds) in box coordinates.
Rect DisplayInBox(const Rect& displayInImage, const Rect& imageBounds);

// True when a client point is over the picture: inside the image's bounds and inside the client
// area (the bounds may reach beyond it).
bool IsOverImage(ClientPoint p, const Rect& imageBounds, Size client);

// Wheel steps: TakeWheelSteps (base/wheel.h).

// Where the box's mouse messages go. The box takes the capture at every press, so a drag goes on
// outside it. A left press on the picture starts a drag of the picture: until the left button is
// released (or the capture is lost to another window), moves and that release go to the picture
// wherever the mouse is; otherwise the picture sees only what happens over it. The capture is
// given back when a release leaves no button down; losing it mid-drag ends the drag as a release
// would, so the view does not keep panning with the button up.
enum class MouseEvent { Press, Move, Release, CaptureLost };
struct MouseInput {
  MouseEvent event = MouseEvent::Move;
  MouseButton button = MouseButton::Left;  // Press and Release
  bool overImage = false;                  // Press, Move and Release
  bool buttonsStillDown = false;           // Release: another button is still held
  bool lostToItself = false;               // CaptureLost: the box took the capture again
};
struct MouseRoute {
  bool toImage = false;         // the picture's handler runs (for CaptureLost: a left release)
  bool dragging = false;        // a left drag of the picture goes on afterwards
  bool takeCapture = false;
  bool releaseCapture = false;
  friend bool operator==(const MouseRoute&, const MouseRoute&) = default;
};
MouseRoute RouteMouse(bool dragging, const MouseInput& input);

// The area the box lays out in: the client area plus the scroll bars the window shows now, since
// the portable box decides the bars itself.
Size BoxArea(Size client, bool vertBarShown, bool horzBarShown, int32_t vertBarWidth, int32_t horzBarHeight);

}  // namespace pictara::imagebox

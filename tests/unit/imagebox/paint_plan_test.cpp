/*
 * Checks the image box's pure helpers with table-driven cases, with no window or painting
 * involved. The helpers decide which smooth resampling a paint uses and over which part of the
 * picture, how the client area splits around the displayed image, how wheel deltas and mouse
 * events become steps and routes, when a delayed smooth paint is due, and where a detail render
 * may be drawn. Each helper takes plain sizes, rectangles, flags or clock values and returns a
 * value, so every case compares one result with its expected one. Rect literals are left, top,
 * right, bottom, and SCOPED_TRACE names the failing case.
 */
#include "imagebox/paint_plan.h"

#include <gtest/gtest.h>

namespace pictara::imagebox {
namespace {

// Drawing over a background always resamples over it; otherwise a picture shown no larger in
// either direction uses the halftone method, and any enlargement uses the flattened resample.
TEST(PlanSmoothPaint, WholePictureAtItsDisplayedSizeWithTheMethodByBackgroundAndDirection) {
  struct Case {
    const char* name;
    Size picture;
    Rect display;
    bool drawBackground;
    SmoothMethod method;
  } const kCases[] = {
      {"shrinking over the colour", {400, 300}, {10, 20, 210, 170}, false, SmoothMethod::HalftoneFlattened},
      {"same size over the colour", {400, 300}, {0, 0, 400, 300}, false, SmoothMethod::HalftoneFlattened},
      {"enlarging over the colour", {100, 50}, {5, 5, 405, 205}, false, SmoothMethod::ResampleFlattened},
      {"wider but not taller still enlarges", {100, 100}, {0, 0, 101, 100}, false, SmoothMethod::ResampleFlattened},
      {"shrinking over the background", {400, 300}, {0, 0, 200, 150}, true, SmoothMethod::ResampleOverBackground},
      {"enlarging over the background", {100, 50}, {0, 0, 400, 200}, true, SmoothMethod::ResampleOverBackground},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The 2000 x 2000 clip covers every display here, so the plan is always for the whole picture.
    const auto plan = PlanSmoothPaint({c.picture, c.display, {0, 0, 2000, 2000}, c.drawBackground});
    ASSERT_TRUE(plan);
    // The part is measured from the display's corner: display {10, 20, 210, 170} gives part {0, 0,
    // 200, 150}.
    EXPECT_EQ(plan->part, (Rect{0, 0, c.display.Width(), c.display.Height()}));
    EXPECT_EQ(plan->block, (Rect{0, 0, c.picture.width, c.picture.height}));
    EXPECT_EQ(plan->target, c.display);
    EXPECT_TRUE(plan->wholePicture);
    EXPECT_EQ(plan->method, c.method);
  }
}

TEST(PlanSmoothPaint, NothingToResampleLeavesTheQuickPaint) {
  struct Case {
    const char* name;
    Size picture;
    Rect display;
    Rect clip;
  } const kCases[] = {
      {"no picture", {0, 0}, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {"empty display", {100, 100}, {10, 10, 10, 50}, {0, 0, 100, 100}},
      // A display above the whole-resample limit that the clip does not reach.
      {"deep zoom, nothing visible", {1000, 1000}, {0, 0, 50000, 50000}, {60000, 0, 60100, 100}},
      {"deep zoom, visible part still too large", {1000, 1000}, {0, 0, 50000, 50000}, {0, 0, 5000, 5000}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // No plan means the caller keeps the quick paint.
    EXPECT_FALSE(PlanSmoothPaint({c.picture, c.display, c.clip, false}));
  }
}

TEST(PlanSmoothPaint, DeepZoomResamplesOnlyTheVisiblePart) {
  // 1000 x 1000 shown at 5000 % from (-20000, -10000): only the clip's 800 x 600 is on screen.
  const Rect display{-20000, -10000, 30000, 40000};
  const Rect clip{0, 0, 800, 600};
  const auto plan = PlanSmoothPaint({{1000, 1000}, display, clip, false});
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->wholePicture);
  EXPECT_EQ(plan->method, SmoothMethod::ResampleFlattened);
  // The part covers the clip, lies inside the display, and goes where it belongs.
  EXPECT_LE(plan->target.left, clip.left);
  EXPECT_LE(plan->target.top, clip.top);
  EXPECT_GE(plan->target.right, clip.right);
  EXPECT_GE(plan->target.bottom, clip.bottom);
  // The target is the part shifted by the display's left and top, placing it where it appears on
  // screen.
  EXPECT_EQ(plan->target, (Rect{display.left + plan->part.left, display.top + plan->part.top,
                                display.left + plan->part.right, display.top + plan->part.bottom}));
  // The block is the picture under it (400 .. 416 across, 200 .. 212 down), a little wider for the
  // filter, and inside the picture.
  EXPECT_LE(plan->block.left, 400);
  // At 50 display pixels per picture pixel, clip x 0 maps to picture x 20000 / 50 = 400 and x 800
  // to 20800 / 50 = 416; y 0 maps to 10000 / 50 = 200 and y 600 to 10600 / 50 = 212.
  EXPECT_GE(plan->block.right, 416);
  EXPECT_LE(plan->block.top, 200);
  EXPECT_GE(plan->block.bottom, 212);
  EXPECT_GE(plan->block.left, 0);
  EXPECT_LE(plan->block.right, 1000);
  // 16 picture pixels of content plus the filter's margin stays well under 40, so only a small
  // block is resampled.
  EXPECT_LT(plan->block.Width(), 40);
}

TEST(BoxLayout, BandsAroundTheImageCoverTheRestOfTheClient) {
  const Size client{300, 200};
  const auto bands = BandsAround({50, 40, 250, 160}, client);
  EXPECT_EQ(bands[0], (Rect{0, 0, 300, 40}));
  EXPECT_EQ(bands[1], (Rect{0, 160, 300, 200}));
  EXPECT_EQ(bands[2], (Rect{0, 40, 50, 160}));
  EXPECT_EQ(bands[3], (Rect{250, 40, 300, 160}));
  // The image is 200 x 120. With bands of 12000, 12000, 6000 and 6000 pixels, the total is 60000,
  // the full 300 x 200 client, so nothing is counted twice or missed.
  int64_t area = int64_t{200} * 120;
  for (const Rect& b : bands) area += int64_t{b.Width()} * b.Height();
  EXPECT_EQ(area, int64_t{client.width} * client.height);
  // Image filling the client: every band is empty.
  for (const Rect& b : BandsAround({0, 0, 300, 200}, client)) EXPECT_TRUE(b.Width() <= 0 || b.Height() <= 0);
}

TEST(BoxLayout, DisplayInBoxAndHitTest) {
  // The result is the first rectangle shifted by the second's left and top: 5 - 40 = -35 and 6 +
  // 10 = 16.
  EXPECT_EQ(DisplayInBox({5, 6, 105, 56}, {-40, 10, 500, 500}), (Rect{-35, 16, 65, 66}));
  struct Case {
    ClientPoint p;
    bool over;
  } const kCases[] = {
      {{0, 0}, true},     {{99, 79}, true},   {{100, 50}, false},  // client's right edge
      {{50, 80}, false},  {{-1, 10}, false},  {{10, -1}, false},
  };
  // Image bounds reach beyond the 100 x 80 client on every side.
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    // A point counts only when it is inside both the image bounds and the client, with the right
    // and bottom edges excluded, so x 100 and y 80 are outside.
    EXPECT_EQ(IsOverImage(c.p, {-500, -500, 500, 500}, {100, 80}), c.over);
  }
  EXPECT_FALSE(IsOverImage({5, 5}, {10, 10, 50, 50}, {100, 80}));
  EXPECT_TRUE(IsOverImage({10, 10}, {10, 10, 50, 50}, {100, 80}));
  // The image's left edge is inside and its right edge is outside, so x 10 hits and x 50 misses.
  EXPECT_FALSE(IsOverImage({50, 10}, {10, 10, 50, 50}, {100, 80}));
}

TEST(BoxLayout, WheelDeltasAddUpToWholeNotches) {
  struct Case {
    int32_t rest, delta;
    WheelSteps expected;
  } const kCases[] = {
      {0, 120, {1, 0}},     {0, -120, {-1, 0}},   {0, 360, {3, 0}},   {0, 40, {0, 40}},
      {80, 40, {1, 0}},     {100, 30, {1, 10}},   {-100, -30, {-1, -10}}, {100, -30, {0, 70}},
      {-119, 0, {0, -119}}, {60, -240, {-1, -60}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rest << " + " << c.delta);
    // The remainder and delta are added, then split into whole 120-unit notches truncated toward
    // zero, keeping the signed rest: 100 + 30 = 130 gives one notch and 10, and 60 - 240 = -180
    // gives -1 and -60.
    EXPECT_EQ(TakeWheelSteps(c.rest, c.delta), c.expected);
  }
}

TEST(BoxMouse, ALeftDragOfThePictureFollowsTheMouseUntilReleaseOrLostCapture) {
  using E = MouseEvent;
  using B = MouseButton;
  struct Case {
    const char* name;
    bool dragging;
    MouseInput input;
    MouseRoute expected;  // toImage, dragging, takeCapture, releaseCapture
  } const kCases[] = {
      {"left press on the picture starts a drag", false, {E::Press, B::Left, true}, {true, true, true, false}},
      {"left press beside it goes to the box", false, {E::Press, B::Left, false}, {false, false, true, false}},
      {"right press on the picture starts no drag", false, {E::Press, B::Right, true}, {true, false, true, false}},
      {"right press during a drag keeps it", true, {E::Press, B::Right, false}, {false, true, true, false}},
      {"move outside during a drag", true, {E::Move, B::Left, false}, {true, true, false, false}},
      {"move over the picture", false, {E::Move, B::Left, true}, {true, false, false, false}},
      {"move beside it", false, {E::Move, B::Left, false}, {false, false, false, false}},
      {"left release outside ends the drag on the picture", true, {E::Release, B::Left, false},
       {true, false, false, true}},
      {"left release with the right still held keeps the capture", true,
       {E::Release, B::Left, false, /*buttonsStillDown=*/true}, {true, false, false, false}},
      {"right release outside during a drag", true, {E::Release, B::Right, false, true}, {false, true, false, false}},
      {"left release beside it, no drag", false, {E::Release, B::Left, false}, {false, false, false, true}},
      {"middle release over the picture", false, {E::Release, B::Middle, true}, {true, false, false, true}},
      {"capture lost mid-drag ends it", true, {E::CaptureLost}, {true, false, false, false}},
      {"capture taken again by the box itself", true, {E::CaptureLost, B::Left, false, false, /*lostToItself=*/true},
       {false, true, false, false}},
      {"capture lost without a drag", false, {E::CaptureLost}, {false, false, false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Every press takes the capture. A release lets it go unless buttons are still down. Only a
    // left press on the picture starts a drag, and a capture lost to anything but the box itself
    // ends one.
    EXPECT_EQ(RouteMouse(c.dragging, c.input), c.expected);
  }
}

TEST(BoxLayout, BoxAreaAddsTheShownScrollBarsBack) {
  // The first flag adds the 17-pixel bar width to the width; the second adds the 15-pixel bar
  // height to the height.
  EXPECT_EQ(BoxArea({300, 200}, false, false, 17, 15), (Size{300, 200}));
  EXPECT_EQ(BoxArea({300, 200}, true, false, 17, 15), (Size{317, 200}));
  EXPECT_EQ(BoxArea({300, 200}, false, true, 17, 15), (Size{300, 215}));
  EXPECT_EQ(BoxArea({300, 200}, true, true, 17, 15), (Size{317, 215}));
}

}  // namespace
}  // namespace pictara::imagebox

namespace pictara::imagebox {
namespace {

TEST(SmoothPaintSchedule, EachRestartMovesTheDueTimeOnAndTheClockMayWrap) {
  struct Case {
    const char* name;
    uint32_t start;
    int32_t delay;
    uint32_t now;
    uint32_t remaining;
  } const kCases[] = {
      {"just started", 1000, 300, 1000, 300},
      {"part of the way", 1000, 300, 1200, 100},
      {"due", 1000, 300, 1300, 0},
      {"late", 1000, 300, 5000, 0},
      {"wraps before due", 0xFFFFFF00u, 0x200, 0xFFFFFF80u, 0x180},
      {"due after the wrap", 0xFFFFFF00u, 0x200, 0x100, 0},
      {"no delay", 1000, 0, 1000, 0},
      {"negative delay counts as none", 1000, -5, 1000, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SmoothPaintSchedule schedule;
    schedule.Restart(c.start, c.delay);
    // Remaining is due minus now in wrapping 32-bit arithmetic: 0xFFFFFF00 + 0x200 wraps to 0x100,
    // and 0x100 - 0xFFFFFF80 is 0x180. Once now reaches the due time, the result is 0.
    EXPECT_EQ(schedule.Remaining(c.now), c.remaining);
  }
  // A later restart, not the first one, decides.
  SmoothPaintSchedule schedule;
  schedule.Restart(0, 1000);
  schedule.Restart(900, 1000);
  // The second restart sets the due time to 900 + 1000 = 1900, so 900 remains at time 1000.
  EXPECT_EQ(schedule.Remaining(1000), 900u);
}

// A detail render is painted only at the displayed size it was made for, at its place relative to
// the picture; where it covers all that is visible, nothing smoother is to be had.
TEST(DetailPaint, TargetOnlyAtItsOwnScaleAndCoverage) {
  // The placement records the displayed size the detail was rendered for and its rectangle in
  // those displayed coordinates.
  const DetailPlacement placement{{4000, 4000}, {1400, 1550, 2600, 2450}};
  // The target is the placement shifted by the display's corner: -1600 + 1400 = -200, -1700 + 1550
  // = -150, -1600 + 2600 = 1000 and -1700 + 2450 = 750.
  EXPECT_EQ(DetailTarget(placement, Rect::FromBounds(-1600, -1700, 4000, 4000)),
            (std::optional<Rect>{Rect{-200, -150, 1000, 750}}));
  // A 5000 x 5000 display differs from the 4000 x 4000 the detail was made for, so there is no
  // target.
  EXPECT_EQ(DetailTarget(placement, Rect::FromBounds(-2100, -2200, 5000, 5000)), std::nullopt) << "a zoom step away";
  EXPECT_EQ(DetailTarget({{4000, 4000}, {}}, Rect::FromBounds(0, 0, 4000, 4000)), std::nullopt) << "empty";
  struct Case {
    const char* name;
    Rect target, display, clip;
    bool covers;
  } const kCases[] = {
      {"view inside the target", {-200, -150, 1000, 750}, Rect::FromBounds(-1600, -1700, 4000, 4000), {0, 0, 800, 600}, true},
      {"panned past its margin", {-500, -150, 700, 750}, Rect::FromBounds(-1600, -1700, 4000, 4000), {0, 0, 800, 600}, false},
      {"only the clip matters", {-500, -150, 700, 750}, Rect::FromBounds(-1600, -1700, 4000, 4000), {0, 0, 100, 100}, true},
      {"a small picture, all of it", {200, 200, 600, 400}, {200, 200, 600, 400}, {0, 0, 800, 600}, true},
      {"nothing of the picture in the clip", {0, 0, 10, 10}, {200, 200, 600, 400}, {0, 0, 100, 100}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Only the part of the clip that shows the picture needs covering, so a clip that misses the
    // display entirely counts as covered.
    EXPECT_EQ(DetailCoversVisible(c.target, c.display, c.clip), c.covers);
  }
}

}  // namespace
}  // namespace pictara::imagebox

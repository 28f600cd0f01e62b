#include "viewer/crisp_zoom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/settings.h"

namespace pictara {
namespace {

using imagebox::DetailPlacement;

constexpr Size kClient{800, 600};

TDetailView ViewOf(Size raster, Rect display, Size client = kClient) { return {raster, display, client}; }

// The window asked for: the visible part plus a quarter of the view on each side, clipped to the
// picture, at the displayed scale, and at the capped scale above 8192 px.
TEST(PlanDetailRender, VisiblePartPlusMarginClippedAndCapped) {
  struct Case {
    const char* name;
    TDetailView view;
    std::optional<TDetailPlan> plan;
  } const kCases[] = {
      {"middle of an 800 % zoom", ViewOf({500, 500}, Rect::FromBounds(-1600, -1700, 4000, 4000)),
       TDetailPlan{{{4000, 4000}, {1400, 1550}, {1200, 900}}, {{4000, 4000}, {1400, 1550, 2600, 2450}}}},
      {"top-left corner: the margin stops at the picture",
       ViewOf({500, 500}, Rect::FromBounds(0, 0, 4000, 4000)),
       TDetailPlan{{{4000, 4000}, {0, 0}, {1000, 750}}, {{4000, 4000}, {0, 0, 1000, 750}}}},
      {"bottom-right corner", ViewOf({500, 500}, Rect::FromBounds(-3200, -3400, 4000, 4000)),
       TDetailPlan{{{4000, 4000}, {3000, 3250}, {1000, 750}}, {{4000, 4000}, {3000, 3250, 4000, 4000}}}},
      {"smaller than the view, centred: all of it", ViewOf({100, 50}, Rect::FromBounds(200, 200, 400, 200)),
       TDetailPlan{{{400, 200}, {0, 0}, {400, 200}}, {{400, 200}, {0, 0, 400, 200}}}},
      {"1600 % of 1000 x 500 is rendered at 8192 x 4096 and enlarged",
       ViewOf({1000, 500}, Rect::FromBounds(-8000, -4000, 16000, 8000)),
       TDetailPlan{{{8192, 4096}, {3993, 1971}, {615, 461}}, {{16000, 8000}, {7799, 3850, 9000, 4750}}}},
      {"100 %: nothing new", ViewOf({500, 500}, Rect::FromBounds(150, 50, 500, 500)), std::nullopt},
      {"shrunk to fit: nothing new", ViewOf({2000, 1000}, Rect::FromBounds(0, 100, 800, 400)), std::nullopt},
      {"scrolled off entirely", ViewOf({500, 500}, Rect::FromBounds(-5000, 0, 4000, 4000)), std::nullopt},
      {"no raster", ViewOf({0, 0}, Rect::FromBounds(0, 0, 800, 600)), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanDetailRender(c.view), c.plan);
  }
}

// Wherever the view is along a deep zoom, above the cap or not: the render covers what is visible,
// is never larger than the view plus its margins, stays within the scaled drawing, and each of its
// edges lands within one screen pixel of where its scaled pixels belong.
TEST(PlanDetailRender, CoversTheViewAndLinesUpWithinAPixelEverywhere) {
  struct Case {
    Size raster, displayed;
    int32_t cap;
  } const kCases[] = {{{1000, 500}, {16000, 8000}, kDetailMaxSide}, {{333, 777}, {5328, 12432}, kDetailMaxSide},
                      {{100, 100}, {1600, 1600}, kDetailMaxSide}, {{100, 100}, {1600, 1600}, 1000},
                      {{3000, 10}, {48000, 160}, kDetailMaxSide}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.displayed.width) + " x " + std::to_string(c.displayed.height) + " cap " +
                 std::to_string(c.cap));
    for (int32_t x = 0; x + kClient.width <= c.displayed.width || x == 0; x += 997) {
      for (int32_t y = 0; y + kClient.height <= c.displayed.height || y == 0; y += 1303) {
        const TDetailView view = ViewOf(c.raster, Rect::FromBounds(-x, -y, c.displayed.width, c.displayed.height));
        const std::optional<TDetailPlan> plan = PlanDetailRender(view, c.cap);
        ASSERT_TRUE(plan) << x << ", " << y;
        const TConvertRegion& r = plan->Region;
        EXPECT_LE(std::max(r.ScaledSize.width, r.ScaledSize.height), std::min(c.cap, kConverterMaxSide));
        EXPECT_GE(r.Origin.x, 0);
        EXPECT_GE(r.Origin.y, 0);
        EXPECT_LE(r.Origin.x + r.Window.width, r.ScaledSize.width);
        EXPECT_LE(r.Origin.y + r.Window.height, r.ScaledSize.height);
        EXPECT_TRUE(DetailServes(plan->Placement, view)) << x << ", " << y;
        const double fx = static_cast<double>(c.displayed.width) / r.ScaledSize.width;
        const double fy = static_cast<double>(c.displayed.height) / r.ScaledSize.height;
        // At most one scaled pixel more on each side than the view and its margins.
        EXPECT_LE(plan->Placement.area.Width(), kClient.width + 2 * (kClient.width / 4) + 2 * std::ceil(fx) + 1);
        EXPECT_LE(plan->Placement.area.Height(), kClient.height + 2 * (kClient.height / 4) + 2 * std::ceil(fy) + 1);
        EXPECT_LE(std::abs(plan->Placement.area.left - r.Origin.x * fx), 1.0);
        EXPECT_LE(std::abs(plan->Placement.area.right - (r.Origin.x + r.Window.width) * fx), 1.0);
        EXPECT_LE(std::abs(plan->Placement.area.top - r.Origin.y * fy), 1.0);
        EXPECT_LE(std::abs(plan->Placement.area.bottom - (r.Origin.y + r.Window.height) * fy), 1.0);
      }
    }
  }
  // However large the cap is set, the converter's own limit holds.
  const auto huge = PlanDetailRender(ViewOf({1000, 1000}, Rect::FromBounds(0, 0, 40000, 40000)), 100000);
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->Region.ScaledSize, (Size{kConverterMaxSide, kConverterMaxSide}));
}

// The command line a detail render gives rsvg-convert: the scaled drawing without -a, the window
// with its negative offsets in the "=" form.
TEST(PlanDetailRender, CommandLine) {
  const auto plan = PlanDetailRender(ViewOf({500, 500}, Rect::FromBounds(-1600, -1700, 4000, 4000)));
  ASSERT_TRUE(plan);
  TConvertRequest request;
  request.Region = plan->Region;
  TConvertFacts facts;
  facts.Input = facts.Program = "/c/rsvg-convert";
  facts.Input = "/d/my drawing.svg";
  facts.ShortInput = "/d/MYDRAW~1.SVG";
  facts.ProgramExists = true;
  facts.Output = "/t/svg7.png";
  EXPECT_EQ(PlanConversion(request, facts, TSettings{}).Arguments,
            " /d/MYDRAW~1.SVG -w 4000 -h 4000 --left=-1400 --top=-1550 --page-width=1200 --page-height=900 -o "
            "/t/svg7.png");
}

// The viewer's next move from its timer: when a render is asked for, and which render is stale
// after a zoom step, a pan or a file change.
TEST(PlanDetailStep, WhenARenderIsAskedForAndWhichIsStale) {
  const TDetailView view = ViewOf({500, 500}, Rect::FromBounds(-1600, -1700, 4000, 4000));
  const TDetailPlan here = *PlanDetailRender(view);
  // Zoomed one step further (1000 %), keeping the centre.
  const TDetailView deeper = ViewOf({500, 500}, Rect::FromBounds(-2100, -2200, 5000, 5000));
  // Panned 100 px: still inside the margin. Panned 400 px: past it.
  const TDetailView nearby = ViewOf({500, 500}, Rect::FromBounds(-1700, -1700, 4000, 4000));
  const TDetailView away = ViewOf({500, 500}, Rect::FromBounds(-2000, -1700, 4000, 4000));
  const TDetailView fitted = ViewOf({500, 500}, Rect::FromBounds(150, 50, 500, 500));
  const auto inputs = [&](const TDetailView& v) {
    TDetailInputs in;
    in.Enabled = true;
    in.Support = TRegionSupport::Supported;
    in.View = v;
    in.Settled = true;
    return in;
  };
  struct Case {
    const char* name;
    TDetailInputs in;
    TDetailStep step;
  };
  std::vector<Case> cases;
  cases.push_back({"settled and supported: the render for the view", inputs(view), {false, false, false, here}});
  {
    TDetailInputs in = inputs(view);
    in.Settled = false;
    cases.push_back({"not settled yet: nothing", in, {}});
  }
  {
    TDetailInputs in = inputs(view);
    in.Support = TRegionSupport::Unknown;
    cases.push_back({"the program not asked yet: the probe first", in, {false, false, true, std::nullopt}});
    in.Support = TRegionSupport::Probing;
    cases.push_back({"while the probe runs: nothing", in, {}});
  }
  {
    TDetailInputs in = inputs(view);
    in.Support = TRegionSupport::Unsupported;
    in.Shown = here.Placement;
    cases.push_back({"a program without window options: nothing, ever", in, {true, false, false, std::nullopt}});
  }
  {
    TDetailInputs in = inputs(view);
    in.Enabled = false;
    in.Shown = here.Placement;
    in.Running = here.Placement;
    cases.push_back({"switched off: shown and running go", in, {true, true, false, std::nullopt}});
  }
  {
    TDetailInputs in = inputs(fitted);
    in.Shown = here.Placement;
    in.Running = here.Placement;
    cases.push_back({"back at 100 %: shown and running go, nothing new", in, {true, true, false, std::nullopt}});
  }
  {
    TDetailInputs in = inputs(view);
    in.Shown = here.Placement;
    cases.push_back({"the shown render serves: nothing", in, {}});
    in.View = nearby;
    cases.push_back({"a pan within the margin: still served", in, {}});
    in.View = away;
    cases.push_back({"a pan past the margin: dropped, a new one", in,
                     {true, false, false, PlanDetailRender(away)}});
    in.View = deeper;
    in.Settled = false;
    cases.push_back({"a zoom step: dropped at once, the new one once settled", in, {true, false, false, std::nullopt}});
  }
  {
    TDetailInputs in = inputs(view);
    in.Running = here.Placement;
    cases.push_back({"the running render serves: it goes on", in, {}});
    in.View = deeper;
    in.Settled = false;
    cases.push_back({"a zoom step while it runs: ended", in, {false, true, false, std::nullopt}});
    in.Settled = true;
    cases.push_back({"... and once settled, the new one", in, {false, true, false, PlanDetailRender(deeper)}});
  }
  {
    TDetailInputs in = inputs(view);
    in.Shown = here.Placement;
    in.Running = PlanDetailRender(away)->Placement;
    in.FileChanged = true;
    cases.push_back({"the file changed since the load: both go, none asked for", in, {true, true, false, std::nullopt}});
  }
  {
    TDetailInputs in = inputs(view);
    in.FailedAt = {{4000, 4000}};
    cases.push_back({"failed or timed out at this scale: not again", in, {}});
    in.View = deeper;
    cases.push_back({"... but at another scale", in, {false, false, false, PlanDetailRender(deeper)}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanDetailStep(c.in), c.step);
  }
}

}  // namespace
}  // namespace pictara

#include "imagebox/smooth_picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictara::imagebox {
namespace {

// A uniform picture stays uniform whichever way it is resampled, and a fully transparent one
// shows only what lies under it: the colour for the flattening methods, the colour too for the
// method over the background when no tile is drawn.
TEST(SmoothPicture, UniformStaysUniformAndTransparentShowsTheBackground) {
  struct Case {
    const char* name;
    SmoothMethod method;
    uint8_t alpha;
    uint32_t expected;  // 0x00RRGGBB
  } const kCases[] = {
      {"over background, opaque", SmoothMethod::ResampleOverBackground, 255, 0x00336699},
      {"flattened enlarging, opaque", SmoothMethod::ResampleFlattened, 255, 0x00336699},
      {"flattened shrinking, opaque", SmoothMethod::HalftoneFlattened, 255, 0x00336699},
      {"over background, transparent", SmoothMethod::ResampleOverBackground, 0, 0x00102030},
      {"flattened, transparent", SmoothMethod::HalftoneFlattened, 0, 0x00102030},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The drawable forms: 24-bit when opaque, 32-bit premultiplied (no colour above alpha) when not.
    DisplayPicture source;
    source.hasAlpha = c.alpha != 255;
    const int bpp = source.hasAlpha ? 4 : 3;
    ASSERT_TRUE(source.bitmap.SetSize(7, 5, source.hasAlpha ? PixelFormat::pf32bit : PixelFormat::pf24bit));
    if (source.hasAlpha) source.bitmap.alphaFormat = AlphaFormat::afPremultiplied;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x) {
        uint8_t* p = source.bitmap.Row(y) + bpp * x;
        p[0] = c.alpha ? 0x99 : 0;
        p[1] = c.alpha ? 0x66 : 0;
        p[2] = c.alpha ? 0x33 : 0;
        if (source.hasAlpha) p[3] = c.alpha;
      }
    for (const Size target : {Size{20, 13}, Size{3, 2}}) {
      SmoothPaintPlan plan;
      plan.part = {0, 0, target.width, target.height};
      plan.block = {0, 0, 7, 5};
      plan.target = plan.part;
      plan.method = c.method;
      std::vector<uint32_t> pixels(static_cast<size_t>(target.width) * target.height, 0xDEADBEEF);
      const Surface out{reinterpret_cast<uint8_t*>(pixels.data()), target.width, target.height,
                        static_cast<size_t>(target.width) * 4};
      SmoothPictureInputs in;
      in.plan = &plan;
      in.source = &source;
      in.displayed = target;
      in.backColor = 0x00302010;  // 0x00BBGGRR
      ASSERT_TRUE(DrawSmoothPicture(out, in));
      for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i] & 0x00FFFFFF, c.expected) << target.width << "x" << target.height << " at " << i;
    }
  }
}

}  // namespace
}  // namespace pictara::imagebox

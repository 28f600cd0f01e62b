// The fast paths as each plug-in build compiles them (the 32-bit one with SSE2 too), held byte for
// byte to the portable loops they stand for: the resampler and the PNG rows' unfiltering.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/picture.h"
#include "platform/png_simple.h"
#include "render/resample.h"

namespace pictara {
namespace {

// Fails at run time when the compiler does not define __SSE2__, so a build without the fast paths
// cannot pass the comparisons below unnoticed.
TEST(FastPaths, AreCompiledIntoThisBuild) {
#if !defined(__SSE2__)
  FAIL() << "this build has no SSE2 paths: the plug-in built from it would run the portable loops only";
#endif
}

TEST(FastPaths, ResamplingGivesThePortableBytes) {
  // The fixed seed gives the same sizes and pixels on every run, so a failing round repeats.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> size(1, 70);
  for (int round = 0; round < 40; ++round) {
    // Odd rounds use 32-bit pixels with alpha and even ones 24-bit, so each format gets 20 of the
    // 40 rounds.
    const bool alpha = round % 2 == 1;
    const int32_t sw = size(rng), sh = size(rng), dw = size(rng), dh = size(rng);
    SCOPED_TRACE(::testing::Message() << sw << "x" << sh << " -> " << dw << "x" << dh << (alpha ? " 32-bit" : " 24-bit"));
    Bitmap src;
    ASSERT_TRUE(src.SetSize(sw, sh, alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit));
    for (auto& b : src.bits) b = static_cast<uint8_t>(rng());
    // Each colour byte is taken modulo alpha + 1, so it never exceeds alpha: alpha 0 makes it 0,
    // and alpha 255 leaves it as drawn.
    if (alpha)  // premultiplied: colour within alpha
      for (size_t i = 0; i + 3 < src.bits.size(); i += 4)
        for (int c = 0; c < 3; ++c) src.bits[i + c] = static_cast<uint8_t>(src.bits[i + c] % (src.bits[i + 3] + 1));
    // The portable call works on its own copy, so neither result depends on what the other call
    // did to its source.
    Bitmap copy = src, fast, portable;
    ASSERT_TRUE(ResampleBitmap(src, fast, dw, dh, alpha));
    ASSERT_TRUE(ResampleBitmapPortable(copy, portable, dw, dh, alpha));
    ASSERT_EQ(fast.bits, portable.bits);
  }
}

TEST(FastPaths, UnfilteringGivesThePortableBytes) {
  std::mt19937 rng(4);
  // 2 pixel sizes, 5 filter types, 3 widths and 2 ranges give 60 rows.
  for (int bpp : {3, 4})
    for (int filter = 0; filter <= 4; ++filter)
      for (size_t pixels : {1u, 5u, 33u})
        for (int range : {4, 256}) {
          SCOPED_TRACE(::testing::Message() << "bpp " << bpp << ", filter " << filter << ", " << pixels << " pixels");
          // For example, 33 pixels of 4 bytes give a row of 132 bytes.
          const size_t stride = pixels * static_cast<size_t>(bpp);
          std::vector<uint8_t> src(stride), previous(stride), fast(stride), portable(stride);
          for (auto& b : src) b = static_cast<uint8_t>(rng() % range);
          for (auto& b : previous) b = static_cast<uint8_t>(rng() % range);
          ASSERT_TRUE(UnfilterPngRow(static_cast<uint8_t>(filter), src.data(), fast.data(), previous.data(), stride, bpp));
          ASSERT_TRUE(
              UnfilterPngRowPortable(static_cast<uint8_t>(filter), src.data(), portable.data(), previous.data(), stride, bpp));
          ASSERT_EQ(fast, portable);
        }
}

}  // namespace
}  // namespace pictara

#include "base/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace pictara {
namespace {

TEST(Bitmap, RowsArePaddedAsDibRows) {
  struct Case {
    int32_t width;
    PixelFormat format;
    size_t stride;
  };
  const Case kCases[] = {
      {1, PixelFormat::pf1bit, 4},   {33, PixelFormat::pf1bit, 8},  {9, PixelFormat::pf4bit, 8},
      {5, PixelFormat::pf8bit, 8},   {1, PixelFormat::pf24bit, 4},  {3, PixelFormat::pf24bit, 12},
      {5, PixelFormat::pf24bit, 16}, {3, PixelFormat::pf32bit, 12}, {0, PixelFormat::pf32bit, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << " px at " << BitsPerPixel(c.format) << " bpp");
    EXPECT_EQ(DibStride(c.width, c.format), c.stride);
  }
}

TEST(Bitmap, RowZeroIsTheTopRowInEitherMemoryOrder) {
  for (bool bottomUp : {false, true}) {
    Bitmap b;
    b.bottomUp = bottomUp;
    ASSERT_TRUE(b.SetSize(2, 3, PixelFormat::pf24bit));
    b.Row(0)[0] = 7;
    const size_t topRowInMemory = bottomUp ? 2 * b.Stride() : 0;
    EXPECT_EQ(b.bits[topRowInMemory], 7) << "bottomUp=" << bottomUp;
  }
}

TEST(Bitmap, ImpossibleSizesLeaveTheBitmapAlone) {
  Bitmap b;
  ASSERT_TRUE(b.SetSize(4, 4, PixelFormat::pf32bit));
  EXPECT_FALSE(b.SetSize(-1, 4, PixelFormat::pf32bit));
  EXPECT_FALSE(b.SetSize(0x7fffffff, 0x7fffffff, PixelFormat::pf32bit));
  EXPECT_EQ(b.width, 4);
  EXPECT_EQ(b.bits.size(), 64u);
  PngImage p;
  EXPECT_FALSE(p.Allocate(0x7fffffff, 0x7fffffff, PngColorType::Rgba, 16));
  EXPECT_FALSE(p.Allocate(4, 4, PngColorType::Rgb, 4));  // no such PNG kind
}

TEST(Bitmap, ConvertsPaletteAndDepths) {
  Bitmap b;
  ASSERT_TRUE(b.SetSize(3, 1, PixelFormat::pf4bit));
  b.palette = {{1, 2, 3, 255}, {40, 50, 60, 255}};
  b.Row(0)[0] = 0x10;  // pixels 1, 0, 0
  ASSERT_TRUE(b.ConvertTo(PixelFormat::pf32bit));
  EXPECT_EQ(b.PixelAt(0, 0), (Rgba{40, 50, 60, 255}));
  EXPECT_EQ(b.PixelAt(1, 0), (Rgba{1, 2, 3, 255}));
  EXPECT_TRUE(b.palette.empty());
  ASSERT_TRUE(b.ConvertTo(PixelFormat::pf24bit));
  EXPECT_EQ(b.Stride(), 12u);
  EXPECT_EQ(b.PixelAt(0, 0), (Rgba{40, 50, 60, 255}));
  EXPECT_FALSE(b.ConvertTo(PixelFormat::pf8bit));
}

}  // namespace
}  // namespace pictara

namespace pictara {
namespace {

// Memory made ready for a picture goes to the first allocation of about its size on the same
// thread, zeroed and cut to size; smaller pictures, other threads and allocations without a scope
// get memory of their own, and a block nobody took goes with its scope.
TEST(PictureMemoryScope, ReadyBlockGoesToAPictureOfItsSizeOnly) {
  PngImage image;
  TPictureMemoryScope::Prepare(1000);
  EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u) << "no scope: nothing is kept";
  {
    TPictureMemoryScope scope;
    TPictureMemoryScope::Prepare(4 * 100 * 50 + 50);
    ASSERT_EQ(TPictureMemoryScope::ReadyBytes(), 20050u);
    // A small picture (an icon decoded meanwhile) leaves the block alone.
    ASSERT_TRUE(image.Allocate(16, 16, PngColorType::Rgba, 8));
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 20050u);
    std::thread([] { EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u) << "another thread's"; }).join();
    // An RGB picture of the size asked for, with room for in-place work, takes it.
    ASSERT_TRUE(image.Allocate(100, 50, PngColorType::Rgb, 8, 50));
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u);
    EXPECT_EQ(image.pixels.size(), 300u * 50 + 50);
    EXPECT_GE(image.pixels.capacity(), 20050u) << "the block itself, not a copy";
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t b) { return b == 0; }));
    // Too small a block is not taken.
    TPictureMemoryScope::Prepare(100);
    ASSERT_TRUE(image.Allocate(100, 50, PngColorType::Rgba, 8));
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 100u);
    {
      TPictureMemoryScope inner;
      EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u) << "the innermost scope counts";
    }
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 100u);
    // Blocks above the largest are not made (nor one that could never be had), and the block
    // before goes.
    for (size_t bytes : {TPictureMemoryScope::kLargestBlock + 1, SIZE_MAX}) {
      TPictureMemoryScope::Prepare(100);
      TPictureMemoryScope::Prepare(bytes);
      EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u) << bytes;
    }
    TPictureMemoryScope::Prepare(TPictureMemoryScope::kLargestBlock);
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), TPictureMemoryScope::kLargestBlock);
    // Made a megabyte at a time with a call between (a load answers the host there): the same
    // zeroed block.
    static int calls;
    calls = 0;
    TPictureMemoryScope::Prepare((size_t{5} << 20) + 7, [] { ++calls; });
    EXPECT_EQ(calls, 6);
    ASSERT_TRUE(image.Allocate(1024, 1280, PngColorType::Rgba, 8, 7));
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u);
}

// Memory made ready for the drawable form outlives the load that made it (the first paint comes
// after): the first bitmap of about its size on that thread takes it, RGB's three bytes a pixel
// as well as four; other threads, smaller bitmaps and a load-less thread get memory of their own,
// and the viewer lets a block nobody took go.
TEST(DrawableMemory, ReadyBlockOutlivesTheLoadUntilABitmapOfItsSizeTakesIt) {
  PrepareDrawableMemory(1000);
  EXPECT_EQ(DrawableMemoryReady(), 0u) << "no load: nothing is made";
  const size_t block = 4 * 101 * 51;  // a 100 x 50 render, one pixel more each way
  for (PixelFormat format : {PixelFormat::pf32bit, PixelFormat::pf24bit}) {
    {
      TPictureMemoryScope load;
      PrepareDrawableMemory(block);
    }
    ASSERT_EQ(DrawableMemoryReady(), block) << "kept after the load";
    std::thread([&] {
      Bitmap other;
      ASSERT_TRUE(other.SetSize(100, 50, PixelFormat::pf32bit));
      EXPECT_EQ(DrawableMemoryReady(), 0u) << "another thread's";
    }).join();
    Bitmap small, drawable;
    ASSERT_TRUE(small.SetSize(16, 16, PixelFormat::pf32bit));
    EXPECT_EQ(DrawableMemoryReady(), block) << "a small bitmap leaves it";
    ASSERT_TRUE(drawable.SetSize(100, 50, format));
    EXPECT_EQ(DrawableMemoryReady(), 0u);
    EXPECT_EQ(drawable.bits.size(), drawable.Stride() * 50);
    EXPECT_GE(drawable.bits.capacity(), block) << "the block itself";
    EXPECT_TRUE(std::all_of(drawable.bits.begin(), drawable.bits.end(), [](uint8_t b) { return b == 0; }));
  }
  {
    TPictureMemoryScope load;
    PrepareDrawableMemory(block);
    PrepareDrawableMemory(TPictureMemoryScope::kLargestBlock + 1);
    EXPECT_EQ(DrawableMemoryReady(), 0u) << "none above the largest; the one before goes";
    PrepareDrawableMemory(block);
  }
  std::thread([] { DropDrawableMemory(); }).join();
  EXPECT_EQ(DrawableMemoryReady(), block) << "only its own thread lets it go";
  DropDrawableMemory();
  EXPECT_EQ(DrawableMemoryReady(), 0u);
}

}  // namespace
}  // namespace pictara

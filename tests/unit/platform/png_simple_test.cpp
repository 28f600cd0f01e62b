// The direct decoder for converter output against libpng, on the raster fixtures and on a real
// rsvg-convert render (whose rows use every filter type), and on damaged files.
#include "platform/png_simple.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <vector>
#include <string>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "image_codec_cases.h"

namespace pictara {
namespace {

std::string Fixture(const std::string& name) { return std::string(PICTARA_FIXTURES) + "/" + name; }

void ExpectSameAsLibpng(const std::string& bytes, bool simple) {
  PngImage fast;
  const SimplePngResult r = DecodeSimplePng(bytes, fast);
  ASSERT_EQ(r, simple ? SimplePngResult::Decoded : SimplePngResult::NotSimple);
  if (!simple) return;
  const std::optional<PngImage> full = DecodePng(bytes);
  ASSERT_TRUE(full);
  EXPECT_EQ(fast.width, full->width);
  EXPECT_EQ(fast.height, full->height);
  EXPECT_EQ(fast.colorType, full->colorType);
  EXPECT_EQ(fast.bitDepth, 8);
  EXPECT_EQ(fast.rowBytes, full->rowBytes);
  EXPECT_TRUE(fast.pixels == full->pixels);
}

TEST(SimplePng, DecodesWhatConvertersWriteExactlyAndLeavesTheRest) {
  struct Case {
    const char* file;
    bool simple;
  };
  const Case kCases[] = {
      {"raster/rgba.png", true},        {"raster/trns_rgb.png", false},  // colour key
      {"raster/palette8.png", false},   {"raster/grey4.png", false},
      {"raster/rgb16.png", false},      {"raster/interlaced.png", false},
      {"raster/palette_alpha.png", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::optional<std::string> bytes = ReadFileBytes(Fixture(c.file));
    ASSERT_TRUE(bytes);
    ExpectSameAsLibpng(*bytes, c.simple);
  }
}

TEST(SimplePng, RealRenderWithEveryFilterAndOpaqueRgb) {
  const std::string out = ::testing::TempDir() + "pictara_simple_png_" + std::to_string(::getpid());
  for (const char* background : {"", " -b white"}) {  // RGBA, and RGB once the picture is opaque
    SCOPED_TRACE(background);
    const std::string png = out + ".png";
    const std::string command = "/usr/bin/rsvg-convert" + std::string(background) + " -w 700 " +
                                Fixture("viewer/diagram1000x500.svg") + " -o " + png;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::optional<std::string> bytes = ReadFileBytes(png);
    ASSERT_TRUE(bytes);
    ExpectSameAsLibpng(*bytes, true);
    ::unlink(png.c_str());
  }
}

// A load makes the picture's memory ready while the converter draws, from the size it asked for:
// the decode takes that block for an RGBA or an RGB render of that size, one pixel less each way
// (a converter rounding), and gives the same picture as with fresh memory.
TEST(SimplePng, DecodeTakesTheMemoryMadeReadyForItsSize) {
  const std::string out = ::testing::TempDir() + "pictara_ready_png_" + std::to_string(::getpid()) + ".png";
  struct Case {
    const char* options;
    Size asked;
  };
  const Case kCases[] = {{" -w 300 -h 150", {300, 150}}, {" -b white -w 300 -h 150", {300, 150}},
                         {" -w 299 -h 149", {300, 150}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.options);
    const std::string command =
        "/usr/bin/rsvg-convert" + std::string(c.options) + " " + Fixture("viewer/diagram1000x500.svg") + " -o " + out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::optional<std::string> bytes = ReadFileBytes(out);
    ASSERT_TRUE(bytes);
    PngImage fresh, ready;
    ASSERT_EQ(DecodeSimplePng(*bytes, fresh), SimplePngResult::Decoded);
    TPictureMemoryScope scope;
    TPictureMemoryScope::Prepare(SimplePngDecodeBytes(c.asked));
    ASSERT_GT(TPictureMemoryScope::ReadyBytes(), 0u);
    ASSERT_EQ(DecodeSimplePng(*bytes, ready), SimplePngResult::Decoded);
    EXPECT_EQ(TPictureMemoryScope::ReadyBytes(), 0u) << "the decode took the block";
    EXPECT_EQ(ready.width, fresh.width);
    EXPECT_EQ(ready.height, fresh.height);
    EXPECT_EQ(ready.colorType, fresh.colorType);
    EXPECT_TRUE(ready.pixels == fresh.pixels);
    ::unlink(out.c_str());
  }
  EXPECT_EQ(SimplePngDecodeBytes({0, 10}), 0u);
}

// The fast unfiltering against the portable loop, byte for byte: every filter, both pixel sizes,
// rows from one pixel to a few dozen (the sixteen-byte blocks and what is left after them), random
// bytes (the Paeth predictor's ties included: small values make many), in separate buffers and in
// the decoder's in-place layout, where a row lies y + 1 bytes after where it is written to.
TEST(SimplePng, FastUnfilteringGivesThePortableBytes) {
  std::mt19937 rng(5);
  for (int bpp : {3, 4}) {
    for (int filter = 0; filter <= 4; ++filter) {
      for (size_t pixels : {1u, 2u, 5u, 6u, 16u, 33u}) {
        for (int range : {4, 256}) {
          SCOPED_TRACE(::testing::Message() << "bpp " << bpp << ", filter " << filter << ", " << pixels
                                            << " pixels, values below " << range);
          const size_t stride = pixels * static_cast<size_t>(bpp);
          std::vector<uint8_t> src(stride), previous(stride);
          for (auto& b : src) b = static_cast<uint8_t>(rng() % range);
          for (auto& b : previous) b = static_cast<uint8_t>(rng() % range);
          for (const uint8_t* above : {static_cast<const uint8_t*>(nullptr), static_cast<const uint8_t*>(previous.data())}) {
            std::vector<uint8_t> fast(stride), portable(stride);
            ASSERT_TRUE(UnfilterPngRow(static_cast<uint8_t>(filter), src.data(), fast.data(), above, stride, bpp));
            ASSERT_TRUE(UnfilterPngRowPortable(static_cast<uint8_t>(filter), src.data(), portable.data(), above, stride, bpp));
            ASSERT_EQ(fast, portable);
            // In place: the row y + 1 bytes after its destination, for the first rows of a picture.
            for (size_t shift : {1u, 2u, 17u}) {
              std::vector<uint8_t> buffer(stride + shift);
              std::copy(src.begin(), src.end(), buffer.begin() + static_cast<std::ptrdiff_t>(shift));
              ASSERT_TRUE(UnfilterPngRow(static_cast<uint8_t>(filter), buffer.data() + shift, buffer.data(), above,
                                         stride, bpp));
              ASSERT_TRUE(std::equal(portable.begin(), portable.end(), buffer.begin())) << "shift " << shift;
            }
          }
        }
      }
    }
  }
  uint8_t row[4] = {}, out[4] = {};
  EXPECT_FALSE(UnfilterPngRow(5, row, out, nullptr, 4, 4));
  EXPECT_FALSE(UnfilterPngRow(5, row, out, row, 4, 4));
}

// Every left, above and above-left byte the Paeth filter can meet: the fast row's second pixel
// against the portable loop. The first pixel of a row is predicted by the byte above only, so it
// sets the left byte a (source a - c over above-left c); the second pixel then meets a, b and c.
TEST(SimplePng, FastPaethPredictsAsThePortableLoopForEveryInput) {
  constexpr int bpp = 4;
  uint8_t src[2 * bpp] = {}, previous[2 * bpp] = {}, fast[2 * bpp], portable[2 * bpp];
  for (int b = 0; b < 256; ++b) {
    for (int c = 0; c < 256; ++c) {
      for (int a = 0; a < 256; a += bpp) {
        for (int k = 0; k < bpp; ++k) {
          previous[k] = static_cast<uint8_t>(c);
          previous[bpp + k] = static_cast<uint8_t>(b);
          src[k] = static_cast<uint8_t>(a + k - c);
        }
        UnfilterPngRow(4, src, fast, previous, sizeof src, bpp);
        UnfilterPngRowPortable(4, src, portable, previous, sizeof src, bpp);
        if (!std::equal(fast, fast + sizeof fast, portable)) {
          FAIL() << "a " << a << ".." << a + bpp - 1 << ", b " << b << ", c " << c;
        }
      }
    }
  }
}

TEST(SimplePng, DamagedFilesAreRefusedNeverReadPastTheirEnd) {
  const std::optional<std::string> good = ReadFileBytes(Fixture("raster/rgba.png"));
  ASSERT_TRUE(good);
  PngImage image;
  for (size_t keep : {size_t{40}, good->size() / 2, good->size() - 13}) {
    SCOPED_TRACE(keep);
    EXPECT_NE(DecodeSimplePng(good->substr(0, keep), image), SimplePngResult::Decoded);
  }
  std::string wrongSize = *good;
  wrongSize[16 + 3] = static_cast<char>(wrongSize[16 + 3] + 1);  // one column more than the data
  EXPECT_EQ(DecodeSimplePng(wrongSize, image), SimplePngResult::Damaged);
  std::string badFilter = *good;
  const size_t idat = badFilter.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  badFilter[idat + 6] = static_cast<char>(badFilter[idat + 6] ^ 0x55);  // inside the stream
  EXPECT_EQ(DecodeSimplePng(badFilter, image), SimplePngResult::Damaged);
  EXPECT_EQ(DecodeSimplePng("not a png at all, not a png at all, not a png", image), SimplePngResult::NotSimple);
}

// The bound on what the image data can give is deflate's own: the most compressible picture there
// is (all zeros, zlib at its best) still passes, at its size and one row less; a row more than the
// data could ever give does not.
TEST(SimplePng, ClaimedSizeIsHeldAgainstWhatTheDataCanGive) {
  const size_t width = 4000, height = 1000;  // 16 MB of RGBA in some 16 KB of data
  const std::string rows = testing::ZeroRows(width * 4, height);
  const uint64_t most = (rows.size() * 1032 + 1024) / (width * 4);
  struct Case {
    uint32_t height;
    bool fits;
  } const kCases[] = {{height, true}, {height - 1, true}, {static_cast<uint32_t>(most + 1), false}, {100000, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(PngDataCanFillPicture(testing::MakePng(width, c.height, 6, rows)), c.fits);
  }
  PngImage image;
  EXPECT_EQ(DecodeSimplePng(testing::MakePng(width, height, 6, rows), image), SimplePngResult::Decoded);
  EXPECT_EQ(image.height, static_cast<int32_t>(height));
  // Not a PNG, or no header to go by: for the decoder to say.
  EXPECT_TRUE(PngDataCanFillPicture("not a png"));
}

// A chunk's length field is not trusted with memory: a text chunk claiming 2 GB in a file of a few
// hundred bytes is refused before any decoder sees it (libpng would take the 2 GB first). Image data
// cut short stays the decoder's to judge, and chunks after the end chunk do not matter.
TEST(SimplePng, ChunkLongerThanTheFileIsRefusedBeforeDecoding) {
  const std::string png = testing::MakePng(4, 4, 6, testing::ZeroRows(16, 4));
  const size_t iend = png.size() - 12;
  auto withChunkAt = [&](size_t at, const std::string& chunk) { return png.substr(0, at) + chunk + png.substr(at); };
  const std::string lyingText = std::string("\x7e\0\0\0tEXt", 8) + "Comment";
  struct Case {
    const char* what;
    std::string bytes;
    bool fits;
  } const kCases[] = {
      {"whole file", png, true},
      {"text chunk claiming 2 GB", withChunkAt(33, lyingText), false},
      {"the same after the image data", withChunkAt(iend, lyingText), false},
      {"after the end chunk", png + lyingText, true},
      {"image data cut short", png.substr(0, 33 + 8 + 5), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PngChunksFitFile(c.bytes), c.fits);
    if (!c.fits) {
      std::string error;
      EXPECT_FALSE(DecodePng(c.bytes, &error));
      EXPECT_EQ(error, "Invalid PNG file: a chunk runs past the end of the file");
    }
  }
  EXPECT_TRUE(PngChunksFitFile("not a png"));
}

}  // namespace
}  // namespace pictara

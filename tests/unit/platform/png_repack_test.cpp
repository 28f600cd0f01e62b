// The Windows decoder gets pixels from the imaging component in that component's layouts and
// puts them back into the PNG's own rows. Here every fixture of the shared case table is given in
// each layout the component can hand out for it, made from libpng's decoding, and the repacked
// rows must be libpng's rows byte for byte; the chunk reader gives both decoders the header,
// palette and transparency bytes.
#include "platform/png_repack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_codec_cases.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/png_chunks.h"

namespace pictara {
namespace {

std::string Fixture(const std::string& name) { return std::string(PICTARA_FIXTURES) + "/raster/" + name; }

struct NamedLayout {
  const char* name;
  SampleLayout layout;
  bool grey;  // offered for grey images only
};

// The layouts the Windows decoder repacks from (its table of pixel formats).
const NamedLayout kLayouts[] = {
    {"8-bit grey", {1, 1, 0, 0, 0, -1}, true},
    {"16-bit grey", {2, 1, 0, 0, 0, -1}, true},
    {"BGR", {1, 3, 2, 1, 0, -1}, false},
    {"RGB", {1, 3, 0, 1, 2, -1}, false},
    {"BGRA", {1, 4, 2, 1, 0, 3}, false},
    {"RGBA", {1, 4, 0, 1, 2, 3}, false},
    {"48-bit RGB", {2, 3, 0, 1, 2, -1}, false},
    {"64-bit RGBA", {2, 4, 0, 1, 2, 3}, false},
};

// A sample of `depth` bits widened to `bits` (8 or 16), as the component gives it.
uint32_t Widen(uint32_t v, int depth, int bits) {
  if (depth == bits) return v;
  return v * ((1u << bits) - 1) / ((1u << depth) - 1);
}

// The picture in `layout`: its colour samples widened to the layout's precision, alpha from the
// alpha channel, the palette or the colour key (a keyed pixel is transparent, as the component
// adds an alpha channel for it).
std::vector<uint8_t> InLayout(const PngImage& image, const SampleLayout& layout, size_t& stride) {
  const int bits = layout.bytesPerSample * 8;
  stride = static_cast<size_t>(image.width) * layout.samplesPerPixel * layout.bytesPerSample;
  std::vector<uint8_t> out(stride * image.height);
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      uint32_t r, g, b, a = (1u << bits) - 1;
      if (image.colorType == PngColorType::Palette) {
        const Rgba c = image.palette[image.Sample(x, y, 0)];
        r = Widen(c.r, 8, bits), g = Widen(c.g, 8, bits), b = Widen(c.b, 8, bits), a = Widen(c.a, 8, bits);
      } else if (image.colorType == PngColorType::Grey || image.colorType == PngColorType::GreyAlpha) {
        r = g = b = Widen(image.Sample(x, y, 0), image.bitDepth, bits);
        if (image.colorType == PngColorType::GreyAlpha) a = Widen(image.Sample(x, y, 1), image.bitDepth, bits);
      } else {
        r = Widen(image.Sample(x, y, 0), image.bitDepth, bits);
        g = Widen(image.Sample(x, y, 1), image.bitDepth, bits);
        b = Widen(image.Sample(x, y, 2), image.bitDepth, bits);
        if (image.colorType == PngColorType::Rgba) a = Widen(image.Sample(x, y, 3), image.bitDepth, bits);
      }
      if (image.colorKey && image.PixelAt(x, y).a == 0) a = 0;
      uint8_t* p = out.data() + y * stride + static_cast<size_t>(x) * layout.samplesPerPixel * layout.bytesPerSample;
      auto put = [&](int pos, uint32_t v) {
        if (pos < 0) return;
        uint8_t* s = p + pos * layout.bytesPerSample;
        s[0] = static_cast<uint8_t>(v);
        if (layout.bytesPerSample == 2) s[1] = static_cast<uint8_t>(v >> 8);
      };
      put(layout.r, r);
      put(layout.g, g);
      put(layout.b, b);
      put(layout.a, a);
    }
  return out;
}

TEST(PngRepack, EveryLayoutGivesLibpngsRowsForEveryFixture) {
  for (const testing::PngCase& c : testing::kPngCases) {
    const std::optional<std::string> bytes = ReadFileBytes(Fixture(c.file));
    ASSERT_TRUE(bytes) << c.file;
    const std::optional<PngImage> reference = DecodePng(*bytes);
    ASSERT_TRUE(reference) << c.file;
    const std::optional<PngChunkInfo> chunks = ReadPngChunkInfo(*bytes);
    ASSERT_TRUE(chunks) << c.file;
    const bool grey = reference->colorType == PngColorType::Grey || reference->colorType == PngColorType::GreyAlpha;
    for (const NamedLayout& l : kLayouts) {
      // The component hands out grey formats for grey pictures, and 16 bits for 16-bit ones.
      if (l.grey && !grey) continue;
      if (reference->bitDepth == 16 && l.layout.bytesPerSample != 2) continue;
      // ... and formats with alpha for pictures with some.
      if ((reference->HasAlphaChannel() || reference->HasPaletteAlpha()) && l.layout.a < 0) continue;
      SCOPED_TRACE(std::string(c.file) + " from " + l.name);
      PngImage image;
      ASSERT_TRUE(image.Allocate(reference->width, reference->height,
                                 static_cast<PngColorType>(chunks->header.colorType), chunks->header.depth));
      image.palette = reference->palette;
      image.colorKey = reference->colorKey;
      size_t stride = 0;
      const std::vector<uint8_t> source = InLayout(*reference, l.layout, stride);
      // In bands, as the decoder copies them, with a short last band.
      for (int32_t y0 = 0; y0 < image.height; y0 += 3)
        RepackIntoPngRows(source.data() + y0 * stride, stride, y0, std::min(3, image.height - y0), l.layout, image);
      EXPECT_TRUE(image.pixels == reference->pixels);
      EXPECT_EQ(testing::PixelHash(image), c.pixelHash);
    }
  }
}

// The header, palette and transparency bytes both decoders start from, against the case table.
TEST(PngChunks, HeaderPaletteAndTransparencyOfEveryFixture) {
  for (const testing::PngCase& c : testing::kPngCases) {
    SCOPED_TRACE(c.file);
    const std::optional<std::string> bytes = ReadFileBytes(Fixture(c.file));
    ASSERT_TRUE(bytes);
    const std::optional<PngChunkInfo> chunks = ReadPngChunkInfo(*bytes);
    ASSERT_TRUE(chunks);
    EXPECT_EQ(chunks->header.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(chunks->header.height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(chunks->header.colorType, c.colorType);
    EXPECT_EQ(chunks->header.depth, c.bitDepth);
    EXPECT_TRUE(chunks->header.complete);
    EXPECT_EQ(static_cast<int>(chunks->palette.size()), c.paletteSize);
    EXPECT_EQ(!chunks->trns.empty(), c.hasColorKey || (c.colorType == 3 && c.hasAlphaChannel));
    const std::optional<PngHeader> first = ReadPngHeader(*bytes);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, chunks->header.width);
    EXPECT_EQ(first->interlace, chunks->header.interlace);
  }
}

// The walk gives each chunk whose length and type are in the file, with its body as far as the
// file has it; the readers refuse what claims more than there is, and need the header's bytes.
TEST(PngChunks, BoundsOfCutAndLyingFiles) {
  const std::string png = *ReadFileBytes(Fixture("palette8.png"));
  struct Case {
    const char* name;
    std::string bytes;
    bool info;    // ReadPngChunkInfo reads it
    bool header;  // ReadPngHeader finds the size
  } const kCases[] = {
      {"whole file", png, true, true},
      {"cut inside the palette", png.substr(0, 33 + 8 + 5), false, true},
      {"only the size of the header", png.substr(0, 24), false, true},
      {"cut inside the size", png.substr(0, 23), false, false},
      {"no signature", "x" + png.substr(1), false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadPngChunkInfo(c.bytes).has_value(), c.info);
    EXPECT_EQ(ReadPngHeader(c.bytes).has_value(), c.header);
  }
  // A chunk claiming 2 GB after the header: given with what there is, cut.
  std::string lying = png.substr(0, 33) + std::string("\x7F\xFF\xFF\xFFtEXtabcdef", 14);
  PngChunkWalk walk(lying);
  const auto header = walk.Next();
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->Is("IHDR") && header->Whole());
  const auto text = walk.Next();
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->Is("tEXt"));
  EXPECT_EQ(text->data, "abcdef");
  EXPECT_TRUE(text->Cut());
  EXPECT_FALSE(text->Whole());
  EXPECT_FALSE(walk.Next());
  EXPECT_FALSE(ReadPngChunkInfo(lying));
}

}  // namespace
}  // namespace pictara

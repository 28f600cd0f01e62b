/*
 * Turns pixels from another library's interleaved layout into a PNG image's own rows, at the
 * image's colour type and bit depth. RepackIntoPngRows reads each pixel's samples through the
 * layout and scales them to the target depth. PutSample then writes them, packing depths below 8
 * bits into shared bytes. Each row is cleared before it is filled because those packed writes only
 * OR bits in.
 */
#include "platform/png_repack.h"

#include <cstring>

namespace pictara {

namespace {

// Writes one sample at the image's bit depth into a PNG row.
void PutSample(uint8_t* row, size_t index, int depth, uint16_t v) {
  // 16-bit samples are stored big-endian, high byte first, the order PNG rows hold them in.
  if (depth == 16) {
    row[index * 2] = static_cast<uint8_t>(v >> 8);
    row[index * 2 + 1] = static_cast<uint8_t>(v);
  } else if (depth == 8) {
    row[index] = static_cast<uint8_t>(v);
  } else {
    // Below 8 bits, samples pack from the high bits down: at depth 2, index 5 starts at bit 10, so
    // it goes into byte 1 shifted left by 4.
    size_t bit = index * depth;
    int shift = 8 - depth - static_cast<int>(bit % 8);
    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (v << shift));
  }
}

}  // namespace

void RepackIntoPngRows(const uint8_t* src, size_t srcStride, int32_t y0, int32_t rows, const SampleLayout& layout,
                       PngImage& image) {
  const int channels = image.Channels();
  const int depth = image.bitDepth;
  // Sample values arrive with the source's precision: 8 bits, or 16 bits when the layout has them.
  const int srcBits = layout.bytesPerSample * 8;
  auto scale = [&](uint32_t v) -> uint16_t {
    if (srcBits == depth) return static_cast<uint16_t>(v);
    // Rounded to the nearest value: going from 8 bits to depth 4 takes 200 to (200 * 15 + 127) /
    // 255 = 12.
    if (srcBits > depth) return static_cast<uint16_t>((v * ((1u << depth) - 1) + ((1u << srcBits) - 1) / 2) / ((1u << srcBits) - 1));
    // Multiplying by 257 copies the byte into both halves, so 255 becomes 65535.
    return static_cast<uint16_t>(v * 257);  // 8 -> 16 bits
  };
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + static_cast<size_t>(r) * srcStride;
    uint8_t* d = image.Row(y0 + r);
    // The row must start at zero because PutSample ORs sub-byte samples into place.
    std::memset(d, 0, image.rowBytes);
    for (int32_t x = 0; x < image.width; ++x) {
      auto sample = [&](int pos) -> uint32_t {
        const uint8_t* p = s + (static_cast<size_t>(x) * layout.samplesPerPixel + pos) * layout.bytesPerSample;
        return layout.bytesPerSample == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : p[0];
      };
      // Without alpha, every pixel is fully opaque at the source precision: 255, or 65535 for
      // 16-bit samples.
      const uint32_t a = layout.a >= 0 ? sample(layout.a) : (1u << srcBits) - 1;
      const size_t base = static_cast<size_t>(x) * channels;
      switch (image.colorType) {
        case PngColorType::Grey:
          PutSample(d, base, depth, scale(sample(layout.r)));
          break;
        case PngColorType::GreyAlpha:
          PutSample(d, base, depth, scale(sample(layout.r)));
          PutSample(d, base + 1, depth, scale(a));
          break;
        case PngColorType::Rgb:
        case PngColorType::Rgba:
          PutSample(d, base, depth, scale(sample(layout.r)));
          PutSample(d, base + 1, depth, scale(sample(layout.g)));
          PutSample(d, base + 2, depth, scale(sample(layout.b)));
          if (channels == 4) PutSample(d, base + 3, depth, scale(a));
          break;
        case PngColorType::Palette: {
          // Only reached when the source expanded a palette image: find the entry again.
          Rgba c{static_cast<uint8_t>(sample(layout.r)), static_cast<uint8_t>(sample(layout.g)),
                 static_cast<uint8_t>(sample(layout.b)), static_cast<uint8_t>(a)};
          // The first matching entry wins, and index 0 stands when no entry matches.
          uint16_t index = 0;
          for (size_t i = 0; i < image.palette.size(); ++i)
            if (image.palette[i] == c || (c.a == 0 && image.palette[i].a == 0)) {
              index = static_cast<uint16_t>(i);
              break;
            }
          PutSample(d, base, depth, index);
          break;
        }
      }
    }
  }
}

}  // namespace pictara

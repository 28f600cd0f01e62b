// Pixels from another library's layout (samples interleaved in some order, 8 bits or 16-bit
// little-endian each, perhaps with an alpha channel added) back into a PNG's own rows, so that
// every decoder hands out the same PngImage for the same file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/picture.h"

namespace pictara {

// How the samples of one pixel sit in memory.
struct SampleLayout {
  int bytesPerSample;   // 1, or 2 (little-endian)
  int samplesPerPixel;
  int r, g, b, a;       // sample positions; a = -1 without alpha
};

// Writes `rows` rows of `layout` pixels from `src` (srcStride bytes a row) into the image's rows
// from y0 on, at the image's colour type and bit depth: samples are scaled to the depth with
// rounding, a grey image takes the red sample, a palette image the index of the entry with that
// colour (any fully transparent entry for a transparent pixel), an image without alpha drops it.
void RepackIntoPngRows(const uint8_t* src, size_t srcStride, int32_t y0, int32_t rows, const SampleLayout& layout,
                       PngImage& image);

}  // namespace pictara

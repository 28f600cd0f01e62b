// A direct decoder for the PNG files converters write: 8-bit RGB or RGBA, not interlaced, no
// colour key. Under Wine the imaging component takes several times longer for these than the
// inflate and unfiltering they need; every other PNG is left to the full decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/geometry.h"
#include "base/picture.h"

namespace pictara {

enum class SimplePngResult { Decoded, NotSimple, Damaged };

// Decodes `bytes` into `image` when the file is of the simple kind. NotSimple: another layout
// (the full decoder decides); Damaged: a simple header but broken data. Every length and size is
// checked before it is used.
SimplePngResult DecodeSimplePng(std::string_view bytes, PngImage& image);

// The memory DecodeSimplePng asks for a picture of `size` as a converter may write it: four bytes
// a pixel and a filter byte a row (the image data is inflated in place), one pixel more each way
// for a converter that rounds the size it was given. 0 when the size is not positive.
size_t SimplePngDecodeBytes(Size size);

// False when the file's image data cannot make the picture its header declares. Deflate gives at
// most 1032 bytes for each byte it reads, so a header that claims more than that many times the
// data there is (a file cut short, or a lying size such as 100000 x 100000) is refused before the
// picture's memory is taken. True for anything that is no PNG with a header: the decoder decides.
bool PngDataCanFillPicture(std::string_view bytes);

// False when a chunk other than image data, before the end chunk, claims more bytes than the file
// has after it. A decoder that takes a chunk's memory before reading it would otherwise ask for
// what the length field says (up to 2 GB) for a file of a few hundred bytes; such a file cannot be
// read whole anyway. A cut-short image data chunk is left to the decoder, which streams it. True
// for anything that is no PNG.
bool PngChunksFitFile(std::string_view bytes);

// Undoes the PNG filter (0 to 4) of one row of `stride` bytes: `src` is the row after its filter
// byte, `previous` the row above as unfiltered (null for the first row), `bpp` the bytes per pixel.
// `dst` may lie before `src` in the same buffer: each byte of `src` is read before anything at or
// after it is written. False for an unknown filter. The fast paths (SSE2, for 3 and 4 bytes per
// pixel) give the same bytes as the portable loop, which is kept for the tests that hold them to it.
bool UnfilterPngRow(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride, int bpp);
bool UnfilterPngRowPortable(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride,
                            int bpp);

}  // namespace pictara

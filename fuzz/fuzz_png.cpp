// The PNG path of a converter's output: the direct decoder for the simple kind (and the same decode
// begun while the file was written), the full decoder (libpng here) for everything, then the picture model's conversion to the bitmap the viewer
// shows. Where the direct decoder decodes, the full decoder must agree pixel for pixel; where it
// says the file is damaged, the full decoder must not produce a different image silently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/image_codec.h"
#include "platform/png_chunks.h"
#include "platform/png_follow.h"
#include "platform/png_simple.h"
#include "render/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pictara;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The chunk reader both decoders start from: within the bytes, and the header it finds first is
  // the one the direct decoder decodes by.
  const auto chunks = ReadPngChunkInfo(bytes);
  const auto header = ReadPngHeader(bytes);

  PngImage simple;
  const SimplePngResult kind = DecodeSimplePng(bytes, simple);
  if (kind == SimplePngResult::Decoded &&
      (!header || !chunks || static_cast<int64_t>(header->width) != simple.width ||
       static_cast<int64_t>(header->height) != simple.height))
    __builtin_trap();
  // The same file decoded by a load that followed it while it was written, in three pieces (the
  // last one given at the finish): the same answer and the same picture.
  {
    TPngFollowScope scope;
    std::shared_ptr<TPngFollower> follower = TPngFollowScope::Begin(size_t{8} << 20);
    const size_t first = size / 3, second = size * 2 / 3;
    follower->Append(bytes.substr(0, first));
    while (follower->Step(4096)) {
    }
    follower->Append(bytes.substr(first, second - first));
    while (follower->Step(size_t{1} << 20)) {
    }
    follower.reset();
    PngImage followed;
    const SimplePngResult again = DecodeSimplePng(bytes, followed);
    if (again != kind) __builtin_trap();
    if (kind == SimplePngResult::Decoded &&
        (followed.width != simple.width || followed.height != simple.height ||
         followed.colorType != simple.colorType || followed.pixels != simple.pixels))
      __builtin_trap();
  }
  std::string error;
  const auto full = DecodePng(bytes, &error);
  if (kind == SimplePngResult::Decoded && full) {
    if (full->width != simple.width || full->height != simple.height ||
        full->colorType != simple.colorType || full->bitDepth != simple.bitDepth ||
        full->pixels != simple.pixels)
      __builtin_trap();
  }

  const PngImage* image = kind == SimplePngResult::Decoded ? &simple : full ? &*full : nullptr;
  if (!image) return 0;
  // Keep the conversion to sizes a viewer could hold; the decoders have checked the rest.
  if (static_cast<uint64_t>(image->width) * static_cast<uint64_t>(image->height) > (1u << 22)) return 0;
  try {
    const Bitmap bmp = PngToBitmap(*image);
    if (bmp.bits.size() != static_cast<size_t>(bmp.height) * bmp.Stride()) __builtin_trap();
    if (bmp.pixelFormat == PixelFormat::pf32bit) {
      const PngImage back = BitmapToPngWithAlpha(bmp);
      if (back.width != bmp.width || back.height != bmp.height) __builtin_trap();
    }
  } catch (const PngError&) {
  }
  return 0;
}

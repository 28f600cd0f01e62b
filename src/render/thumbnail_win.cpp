/*
 * Hands thumbnails to Windows: GetThumbnail builds a Bitmap through MakeThumbnailBitmap and copies
 * its rows into a GDI DIB section whose handle goes to the caller. A failure at any step gives
 * nullptr.
 */
#include "render/thumbnail_win.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window_win.h"
#include "render/thumbnail.h"

namespace pictara {

HBITMAP BitmapToDibSection(const Bitmap& bitmap) {
  // Empty bitmaps, and pixel buffers shorter than stride times height (the bytes copied below),
  // give no section.
  if (bitmap.Empty() || bitmap.bits.size() < bitmap.Stride() * static_cast<size_t>(bitmap.height)) return nullptr;
  // Only formats of 8 bits or fewer carry a palette; the header buffer still holds at least one
  // RGBQUAD.
  const size_t colours = BitsPerPixel(bitmap.pixelFormat) <= 8 ? bitmap.palette.size() : 0;
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + std::max<size_t>(colours, 1) * sizeof(RGBQUAD), 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = bitmap.width;
  // A negative height tells GDI that the rows run top-down.
  header->biHeight = bitmap.bottomUp ? bitmap.height : -bitmap.height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(BitsPerPixel(bitmap.pixelFormat));
  header->biCompression = BI_RGB;
  header->biClrUsed = static_cast<DWORD>(colours);
  auto* palette = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
  for (size_t i = 0; i < colours; ++i)
    palette[i] = RGBQUAD{bitmap.palette[i].b, bitmap.palette[i].g, bitmap.palette[i].r, 0};
  void* bits = nullptr;
  // BitmapHandle holds the section until Release hands it over.
  BitmapHandle dib(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                    nullptr, 0));
  if (!dib || !bits) return nullptr;
  // Our rows are padded exactly as the section's.
  std::memcpy(bits, bitmap.bits.data(), bitmap.Stride() * static_cast<size_t>(bitmap.height));
  // Flushes the thread's pending GDI batch before the handle leaves this function.
  GdiFlush();
  return dib.Release();  // the caller's (the host's, for a thumbnail) from here on
}

HBITMAP GetThumbnail(const std::string& FileName, Size RequestedSize, bool DontEnlarge) noexcept {
  // Every exception stops here, because the function is noexcept.
  try {
    std::optional<Bitmap> bitmap = MakeThumbnailBitmap(FileName, RequestedSize, DontEnlarge);
    return bitmap ? BitmapToDibSection(*bitmap) : nullptr;
  } catch (...) {
    // No exception crosses the export: a thumbnail that cannot be made is simply none.
    return nullptr;
  }
}

}  // namespace pictara

// The viewer's clipboard on Win32: the 24-bit bitmap as the standard bitmap format, and data
// blocks under registered formats. What goes there and in which order is clipboard_copy.cpp.
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "platform/window_win.h"
#include "viewer/viewer_dialogs_win.h"

namespace pictara {

namespace {

// A 24-bit device-independent bitmap with the pixels of `bitmap`, for the clipboard to own.
BitmapHandle ClipboardDib(const Bitmap& bitmap) {
  if (bitmap.Empty() || bitmap.pixelFormat != PixelFormat::pf24bit) return {};
  BITMAPINFO info = DibInfo(bitmap.width, bitmap.height, 24, /*bottomUp=*/true);
  void* bits = nullptr;
  BitmapHandle dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dib || !bits) return {};
  const size_t stride = bitmap.Stride();
  auto* out = static_cast<uint8_t*>(bits);
  for (int32_t y = 0; y < bitmap.height; ++y)
    std::memcpy(out + static_cast<size_t>(bitmap.height - 1 - y) * stride, bitmap.Row(y), stride);
  GdiFlush();
  return dib;
}

}  // namespace

void TViewerDialogsWin::AssignBitmap(const Bitmap& bitmap) {
  BitmapHandle dib = ClipboardDib(bitmap);
  if (!dib) throw EClipboardException("Out of system resources");
  ClipboardWriter clipboard(owner_);
  if (!clipboard.Opened()) throw EClipboardException("Cannot open clipboard");
  clipboard.Empty();
  if (!clipboard.PlaceBitmap(dib)) throw EClipboardException("Cannot place the picture on the clipboard");
}

void TViewerDialogsWin::Open() {
  clipboard_ = std::make_unique<ClipboardWriter>(owner_);
  if (!clipboard_->Opened()) {
    clipboard_.reset();
    throw EClipboardException("Cannot open clipboard");
  }
}

void TViewerDialogsWin::Close() { clipboard_.reset(); }

uint32_t TViewerDialogsWin::RegisterFormat(const std::string& name) {
  return RegisterClipboardFormatW(Wide(name).c_str());
}

TClipboardDataResult TViewerDialogsWin::AddData(uint32_t format, std::string_view bytes) {
  switch (ClipboardWriter::PlaceData(format, bytes.data(), bytes.size())) {
    case ClipboardWriter::Result::Placed: return TClipboardDataResult::Placed;
    case ClipboardWriter::Result::NoMemory: return TClipboardDataResult::NoMemory;
    case ClipboardWriter::Result::NoLock: return TClipboardDataResult::NoLock;
    case ClipboardWriter::Result::Refused: break;
  }
  return TClipboardDataResult::Refused;
}

}  // namespace pictara

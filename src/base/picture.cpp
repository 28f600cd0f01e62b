/*
 * Implements the picture model: overflow-checked, zeroed allocation for PNG images and DIB-style
 * bitmaps, pixel reads that turn either format into 8-bit RGBA, and two pre-touched memory blocks
 * that a load can leave ready. A TPictureMemoryScope on a thread holds one block, which
 * PngImage::Allocate may take through Take. PrepareDrawableMemory leaves a second, process-wide
 * block tagged with its thread, which Bitmap::SetSize may take. Either block is accepted only when
 * the request fits in it and leaves at most half the request unused; otherwise allocation falls
 * back to a fresh zeroed vector.
 */
#include "base/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace pictara {

namespace {

// Pixel memory is bounded well below what size_t holds on 32-bit builds, so that stride × height
// and later index arithmetic can never wrap.
constexpr size_t kMaxPixelBytes = std::numeric_limits<size_t>::max() / 4;

// Bounds the product by kMaxPixelBytes rather than SIZE_MAX, so every accepted size is at most a
// quarter of size_t's range. A zero factor always fits. For example, a = 4 with b = kMaxPixelBytes
// / 4 + 1 fails.
bool MulFits(size_t a, size_t b, size_t& out) {
  if (a != 0 && b > kMaxPixelBytes / a) return false;
  out = a * b;
  return true;
}

// Zeroed pixel memory; false instead of an exception when there is not enough of it.
bool AllocateZeroed(size_t bytes, std::vector<uint8_t>& out) {
  try {
    out.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The same, zeroed a slice at a time with `between` called after each slice (nothing when null):
// a block made while the host waits for answers lets them through.
bool AllocateZeroedInSlices(size_t bytes, std::vector<uint8_t>& out, void (*between)()) {
  // The block grows in a local vector after a single reserve, so resize never reallocates and each
  // slice zeroes only new bytes. `out` is assigned only on success. A 2.5 MiB request zeroes
  // slices of 1 MiB, 1 MiB and 0.5 MiB, calling `between` three times.
  if (!between) return AllocateZeroed(bytes, out);
  constexpr size_t kSlice = size_t{1} << 20;
  try {
    std::vector<uint8_t> block;
    block.reserve(bytes);
    while (block.size() < bytes) {
      block.resize(block.size() + std::min(kSlice, bytes - block.size()));
      between();
    }
    out = std::move(block);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Lists the bit depths PNG allows for each colour type. The final return covers a value outside
// the enum.
bool ValidPngDepth(PngColorType type, int depth) {
  switch (type) {
    case PngColorType::Grey:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PngColorType::Palette:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PngColorType::Rgb:
    case PngColorType::GreyAlpha:
    case PngColorType::Rgba:
      return depth == 8 || depth == 16;
  }
  return false;
}

}  // namespace

// ---- TPictureMemoryScope ----------------------------------------------------------------------

namespace {
// A plain pointer: the scopes themselves own the memory.
thread_local TPictureMemoryScope* gPictureMemory = nullptr;
}  // namespace

// Pushes this scope onto the thread's chain, so the latest scope is the one Prepare, ReadyBytes
// and Take use.
TPictureMemoryScope::TPictureMemoryScope() : previous_(gPictureMemory) { gPictureMemory = this; }

// Restores the enclosing scope, so scopes must end in reverse order of creation, as stack objects
// do. The untaken block is freed with block_.
TPictureMemoryScope::~TPictureMemoryScope() { gPictureMemory = previous_; }

void TPictureMemoryScope::Prepare(size_t bytes, void (*between)()) {
  if (!gPictureMemory || bytes == 0) return;
  std::vector<uint8_t>& block = gPictureMemory->block_;
  // The old block is freed before the new one is made, so the two are never held at once. A
  // request that is too large or fails still drops the old block.
  block = std::vector<uint8_t>();
  if (bytes > kLargestBlock) return;
  // Zeroing writes every page: that is the touch the decode would otherwise pay for.
  if (!AllocateZeroedInSlices(bytes, block, between)) block = std::vector<uint8_t>();
}

size_t TPictureMemoryScope::ReadyBytes() { return gPictureMemory ? gPictureMemory->block_.size() : 0; }

bool TPictureMemoryScope::Take(size_t bytes, std::vector<uint8_t>& out) {
  if (!gPictureMemory) return false;
  std::vector<uint8_t>& block = gPictureMemory->block_;
  // Example: with a 48 MiB block, a 32 MiB request leaves 16 MiB, which is not above 16 MiB, so it
  // is taken. A 30 MiB request leaves 18 MiB, which is above 15 MiB, so the block stays for a
  // larger allocation.
  if (block.empty() || bytes == 0 || bytes > block.size() || block.size() - bytes > bytes / 2) return false;
  out = std::move(block);
  block = std::vector<uint8_t>();
  // Shrinking keeps the memory where it is, and its bytes zero.
  out.resize(bytes);
  return true;
}

// ---- Memory made ready for the drawable picture -----------------------------------------------

namespace {

// A single block shared by all threads behind `lock`. `owner` is the thread that prepared it, and
// every other thread sees no block.
struct TDrawableMemory {
  std::mutex lock;
  std::thread::id owner;
  std::vector<uint8_t> block;
};

TDrawableMemory& DrawableMemory() {
  static TDrawableMemory memory;
  return memory;
}

// For Bitmap::SetSize: the block ready for this thread, cut to `bytes` (still zeroed), when it is
// large enough and no more than half as large again.
bool TakeDrawableMemory(size_t bytes, std::vector<uint8_t>& out) {
  TDrawableMemory& m = DrawableMemory();
  std::lock_guard<std::mutex> hold(m.lock);
  // Applies the same fit rule as TPictureMemoryScope::Take, and also requires that the calling
  // thread prepared the block.
  if (m.block.empty() || m.owner != std::this_thread::get_id() || bytes == 0 || bytes > m.block.size() ||
      m.block.size() - bytes > bytes / 2)
    return false;
  out = std::move(m.block);
  m.block = std::vector<uint8_t>();
  out.resize(bytes);
  return true;
}

}  // namespace

void PrepareDrawableMemory(size_t bytes, void (*between)()) {
  if (!gPictureMemory) return;  // only a load makes it
  std::vector<uint8_t> block;
  // Zeroing writes every page: the touch the paint would otherwise pay for.
  if (bytes > 0 && bytes <= TPictureMemoryScope::kLargestBlock && !AllocateZeroedInSlices(bytes, block, between))
    block.clear();
  TDrawableMemory& m = DrawableMemory();
  // Declared before the guard, so it is destroyed after the unlock and the old block is freed
  // outside the lock.
  std::vector<uint8_t> replaced;
  std::lock_guard<std::mutex> hold(m.lock);
  replaced = std::exchange(m.block, std::move(block));
  m.owner = std::this_thread::get_id();
}

void DropDrawableMemory() {
  TDrawableMemory& m = DrawableMemory();
  // Declared before the guard for the same reason: the dropped block is freed after the mutex is
  // released.
  std::vector<uint8_t> dropped;
  std::lock_guard<std::mutex> hold(m.lock);
  // Only the thread that prepared the block can drop it. A block prepared by another thread stays.
  if (m.owner == std::this_thread::get_id()) dropped = std::exchange(m.block, std::vector<uint8_t>());
}

size_t DrawableMemoryReady() {
  TDrawableMemory& m = DrawableMemory();
  std::lock_guard<std::mutex> hold(m.lock);
  return m.owner == std::this_thread::get_id() ? m.block.size() : 0;
}

// ---- PngImage ---------------------------------------------------------------------------------

int PngImage::Channels() const {
  switch (colorType) {
    case PngColorType::Grey:
    case PngColorType::Palette:
      return 1;
    case PngColorType::GreyAlpha:
      return 2;
    case PngColorType::Rgb:
      return 3;
    case PngColorType::Rgba:
      return 4;
  }
  return 1;
}

bool PngImage::HasPaletteAlpha() const {
  if (colorType != PngColorType::Palette) return false;
  for (const Rgba& e : palette)
    if (e.a != 255) return true;
  return false;
}

bool PngImage::HasAlphaChannel() const {
  return colorType == PngColorType::GreyAlpha || colorType == PngColorType::Rgba || HasPaletteAlpha();
}

// The row length is channels × depth bits rounded up to whole bytes. For example, width 5 of grey
// at depth 2 is 10 bits, which gives 2 bytes. The scope's ready block is tried before a fresh one,
// and the fields are set only once memory is in hand.
bool PngImage::Allocate(int32_t w, int32_t h, PngColorType type, int depth, size_t slackBytes) {
  if (w <= 0 || h <= 0 || !ValidPngDepth(type, depth)) return false;
  // A scratch image gives Channels() for the new type without touching this one.
  PngImage probe;
  probe.colorType = type;
  size_t bitsPerPixel = static_cast<size_t>(probe.Channels()) * static_cast<size_t>(depth);
  size_t rowBits = 0, total = 0;
  if (!MulFits(static_cast<size_t>(w), bitsPerPixel, rowBits)) return false;
  size_t row = (rowBits + 7) / 8;
  if (!MulFits(row, static_cast<size_t>(h), total)) return false;
  if (total > SIZE_MAX - slackBytes) return false;
  std::vector<uint8_t> mem;
  if (!TPictureMemoryScope::Take(total + slackBytes, mem) && !AllocateZeroed(total + slackBytes, mem)) return false;
  width = w;
  height = h;
  colorType = type;
  bitDepth = depth;
  rowBytes = row;
  pixels = std::move(mem);
  return true;
}

// Does no bounds check, so x, y and channel must be in range. 16-bit samples are read as a
// big-endian pair.
uint16_t PngImage::Sample(int32_t x, int32_t y, int channel) const {
  const uint8_t* row = Row(y);
  if (bitDepth == 16) {
    const uint8_t* p = row + (static_cast<size_t>(x) * Channels() + channel) * 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
  }
  if (bitDepth == 8) return row[static_cast<size_t>(x) * Channels() + channel];
  // Sub-byte depths only occur with one channel.
  size_t bit = static_cast<size_t>(x) * bitDepth;
  // Packing is MSB first. At depth 2 with x = 5, the bit offset is 10, the byte is 1 and the shift
  // is 8 − 2 − 2 = 4, selecting bits 5..4.
  int shift = 8 - bitDepth - static_cast<int>(bit % 8);
  return static_cast<uint16_t>((row[bit / 8] >> shift) & ((1 << bitDepth) - 1));
}

Rgba PngImage::PixelAt(int32_t x, int32_t y) const {
  auto to8 = [this](uint16_t v) -> uint8_t {
    switch (bitDepth) {
      case 16: return static_cast<uint8_t>(v >> 8);
      case 8: return static_cast<uint8_t>(v);
      // Scales to 0..255. At depth 4, 10 becomes 10*255/15 = 170; at depth 2, 1 becomes 85.
      default: return static_cast<uint8_t>(v * 255 / ((1 << bitDepth) - 1));
    }
  };
  Rgba c;
  switch (colorType) {
    case PngColorType::Grey: {
      uint16_t v = Sample(x, y, 0);
      c.r = c.g = c.b = to8(v);
      // The key is compared with the raw sample before scaling, so it is in units of the bit
      // depth.
      if (colorKey && colorKey->grey == v) c.a = 0;
      break;
    }
    case PngColorType::GreyAlpha:
      c.r = c.g = c.b = to8(Sample(x, y, 0));
      c.a = to8(Sample(x, y, 1));
      break;
    case PngColorType::Rgb: {
      uint16_t r = Sample(x, y, 0), g = Sample(x, y, 1), b = Sample(x, y, 2);
      c.r = to8(r);
      c.g = to8(g);
      c.b = to8(b);
      if (colorKey && colorKey->red == r && colorKey->green == g && colorKey->blue == b) c.a = 0;
      break;
    }
    case PngColorType::Rgba:
      c.r = to8(Sample(x, y, 0));
      c.g = to8(Sample(x, y, 1));
      c.b = to8(Sample(x, y, 2));
      c.a = to8(Sample(x, y, 3));
      break;
    case PngColorType::Palette: {
      uint16_t i = Sample(x, y, 0);
      // An index beyond the palette reads as opaque black, as decoders commonly do.
      c = i < palette.size() ? palette[i] : Rgba{0, 0, 0, 255};
      break;
    }
  }
  return c;
}

// ---- Bitmap -----------------------------------------------------------------------------------

int BitsPerPixel(PixelFormat format) { return static_cast<int>(format); }

// Rounds bits up to a multiple of 32. Width 3 at 24 bits is 72 bits, which becomes 96 bits, or 12
// bytes. A return of 0 is treated by SetSize as failure.
size_t DibStride(int32_t width, PixelFormat format) {
  if (width <= 0) return 0;
  size_t bits = 0;
  if (!MulFits(static_cast<size_t>(width), static_cast<size_t>(BitsPerPixel(format)), bits)) return 0;
  return ((bits + 31) / 32) * 4;
}

uint8_t* Bitmap::Row(int32_t y) {
  // With bottomUp, row y is stored at height − 1 − y. y must lie in 0..height − 1.
  size_t row = bottomUp ? static_cast<size_t>(height - 1 - y) : static_cast<size_t>(y);
  return bits.data() + row * Stride();
}

const uint8_t* Bitmap::Row(int32_t y) const {
  size_t row = bottomUp ? static_cast<size_t>(height - 1 - y) : static_cast<size_t>(y);
  return bits.data() + row * Stride();
}

bool Bitmap::SetSize(int32_t w, int32_t h, PixelFormat format) {
  if (w < 0 || h < 0) return false;
  size_t total = 0;
  // If either size is 0, total stays 0: TakeDrawableMemory refuses it and the fallback gives empty
  // bits.
  if (w > 0 && h > 0) {
    size_t stride = DibStride(w, format);
    if (stride == 0 || !MulFits(stride, static_cast<size_t>(h), total)) return false;
  }
  std::vector<uint8_t> mem;
  if (!TakeDrawableMemory(total, mem) && !AllocateZeroed(total, mem)) return false;
  width = w;
  height = h;
  pixelFormat = format;
  bits = std::move(mem);
  return true;
}

Rgba Bitmap::PixelAt(int32_t x, int32_t y) const {
  const uint8_t* row = Row(y);
  switch (pixelFormat) {
    case PixelFormat::pf32bit: {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      // Bytes are stored B, G, R, A. The fourth byte is returned as stored, whatever alphaFormat
      // says.
      return Rgba{p[2], p[1], p[0], p[3]};
    }
    case PixelFormat::pf24bit: {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      return Rgba{p[2], p[1], p[0], 255};
    }
    default: {
      int bpp = BitsPerPixel(pixelFormat);
      size_t bit = static_cast<size_t>(x) * bpp;
      // Palette formats share the MSB-first packing. An index beyond the palette reads as black,
      // and alpha is forced to 255.
      int shift = 8 - bpp - static_cast<int>(bit % 8);
      size_t i = (row[bit / 8] >> shift) & ((1 << bpp) - 1);
      Rgba c = i < palette.size() ? palette[i] : Rgba{};
      c.a = 255;
      return c;
    }
  }
}

bool Bitmap::ConvertTo(PixelFormat format) {
  if (format == pixelFormat) return true;
  if (format != PixelFormat::pf24bit && format != PixelFormat::pf32bit) return false;
  Bitmap out;
  out.bottomUp = bottomUp;
  // The bitmap may take the drawable block. It keeps bottomUp so that Row(y) addresses the same
  // picture row in both bitmaps.
  if (!out.SetSize(width, height, format)) return false;
  const bool to32 = format == PixelFormat::pf32bit;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* d = out.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // Every source format goes through PixelAt. Row padding stays zero from SetSize.
      Rgba c = PixelAt(x, y);
      *d++ = c.b;
      *d++ = c.g;
      *d++ = c.r;
      if (to32) *d++ = c.a;
    }
  }
  pixelFormat = format;
  bits = std::move(out.bits);
  // A 24-bit result has no alpha byte to describe, while a 32-bit one keeps the previous
  // alphaFormat.
  if (!to32) alphaFormat = AlphaFormat::afIgnored;
  palette.clear();
  return true;
}

// ---- Picture ----------------------------------------------------------------------------------

int32_t Picture::Width() const {
  // Returns 0 when the picture holds nothing.
  if (auto* p = Png()) return p->width;
  if (auto* b = AsBitmap()) return b->width;
  return 0;
}

int32_t Picture::Height() const {
  if (auto* p = Png()) return p->height;
  if (auto* b = AsBitmap()) return b->height;
  return 0;
}

}  // namespace pictara

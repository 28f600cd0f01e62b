#include "platform/png_simple.h"

#include <libdeflate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/answer_callers.h"
#include "platform/load_trace.h"
#include "platform/png_follow.h"
#include "platform/png_chunks.h"

namespace pictara {

namespace {

// Undoes the filter of one row: `src` is the inflated row after its filter byte, `dst` receives
// the pixels, `previous` is the row above (none for the first row). `dst` may lie before `src` in
// the same buffer: each byte of `src` is read before anything at or after it is written.
bool UnfilterRowPortableImpl(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride,
                 int bpp) {
  switch (filter) {
    case 0:
      std::memmove(dst, src, stride);
      return true;
    case 1:
      for (size_t i = 0; i < stride; ++i)
        dst[i] = static_cast<uint8_t>(src[i] + (i >= static_cast<size_t>(bpp) ? dst[i - bpp] : 0));
      return true;
    case 2:
      for (size_t i = 0; i < stride; ++i) dst[i] = static_cast<uint8_t>(src[i] + (previous ? previous[i] : 0));
      return true;
    case 3:
      for (size_t i = 0; i < stride; ++i) {
        const unsigned left = i >= static_cast<size_t>(bpp) ? dst[i - bpp] : 0;
        const unsigned up = previous ? previous[i] : 0;
        dst[i] = static_cast<uint8_t>(src[i] + ((left + up) >> 1));
      }
      return true;
    case 4:
      for (size_t i = 0; i < stride; ++i) {
        const int a = i >= static_cast<size_t>(bpp) ? dst[i - bpp] : 0;
        const int b = previous ? previous[i] : 0;
        const int c = previous && i >= static_cast<size_t>(bpp) ? previous[i - bpp] : 0;
        const int p = a + b - c;
        const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        dst[i] = static_cast<uint8_t>(src[i] + predictor);
      }
      return true;
    default:
      return false;
  }
}

// The Paeth predictor, the same choice as the portable loop's (checked for all 2^24 inputs by the
// tests) in fewer steps after the byte on the left is known: a, b and c lie on a line, so which is
// nearest to a + b - c follows from one comparison of c's distance against the smaller and the
// larger of a and b.
inline int PaethPredictor(int a, int b, int c) {
  const int t = 3 * c - (a + b);
  const int lo = a < b ? a : b, hi = a < b ? b : a;
  const int loOrC = hi <= t ? lo : c;
  return t <= lo ? hi : loOrC;
}

// Paeth with a row above and a fixed pixel size. The bytes on the left and above-left are kept in
// registers from one pixel to the next instead of being read back from the row just written (that
// read waits for the write to land, in the chain every pixel waits on). The first pixel goes through
// the same arithmetic with nothing on its left: left and above-left 0 predict the byte above, as
// Paeth does.
template <size_t Bpp>
bool UnfilterPaeth(const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride) {
  int a[Bpp] = {}, c[Bpp] = {};
  for (size_t i = 0; i + Bpp <= stride; i += Bpp) {
    for (size_t k = 0; k < Bpp; ++k) {
      const int b = previous[i + k];
      a[k] = (src[i + k] + PaethPredictor(a[k], b, c[k])) & 0xFF;
      dst[i + k] = static_cast<uint8_t>(a[k]);
      c[k] = b;
    }
  }
  return true;
}

#if defined(__SSE2__)
// One pixel of `bpp` (3 or 4) bytes into the low lanes of a register, and back; three bytes are
// moved as three, so that nothing past a row's end is read or written.
template <size_t Bpp>
inline __m128i LoadPixel(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, Bpp);
  return _mm_cvtsi32_si128(static_cast<int>(v));
}
template <size_t Bpp>
inline void StorePixel(uint8_t* p, __m128i v) {
  const uint32_t bits = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  std::memcpy(p, &bits, Bpp);
}

// Left (1) and average (3) filters, whose every byte depends on the pixel before it: one pixel per
// step with the channels side by side; the same arithmetic as the portable loops, byte for byte.
template <size_t Bpp>
bool UnfilterRowSse2(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride) {
  constexpr size_t n = Bpp;
  const __m128i zero = _mm_setzero_si128();
  switch (filter) {
    case 1: {
      __m128i left = zero;
      for (size_t i = 0; i + n <= stride; i += n) {
        left = _mm_add_epi8(LoadPixel<Bpp>(src + i), left);
        StorePixel<Bpp>(dst + i, left);
      }
      return true;
    }
    case 3: {
      const __m128i one = _mm_set1_epi8(1);
      __m128i left = zero;
      for (size_t i = 0; i + n <= stride; i += n) {
        const __m128i up = LoadPixel<Bpp>(previous + i);
        // floor((left + up) / 2): the rounding-up average less the bit it rounded up.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), one));
        left = _mm_add_epi8(LoadPixel<Bpp>(src + i), average);
        StorePixel<Bpp>(dst + i, left);
      }
      return true;
    }
    default:
      return false;
  }
}
#endif

// The most output one byte of deflate data can give (a run of 258 bytes coded in two bits), with
// room for the stream's header, end and checksum.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1024;
// Above this much image data (a picture of two to three million pixels) a decode that allows
// answers goes in steps.
constexpr uint64_t kStepwiseDecodeBytes = uint64_t{8} << 20;

int PngChannels(uint8_t type) {
  switch (type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

}  // namespace

bool UnfilterPngRowPortable(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride,
                            int bpp) {
  return UnfilterRowPortableImpl(filter, src, dst, previous, stride, bpp);
}

bool UnfilterPngRow(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* previous, size_t stride,
                    int bpp) {
  // The first row has no row above: the portable loop knows that case.
  if (previous && filter == 4 && bpp == 4) return UnfilterPaeth<4>(src, dst, previous, stride);
  if (previous && filter == 4 && bpp == 3) return UnfilterPaeth<3>(src, dst, previous, stride);
#if defined(__SSE2__)
  // Left and average: one pixel per step with its channels side by side, several times faster than
  // byte by byte. (Up is a plain sum the compiler vectorises by itself; for Paeth the per-pixel
  // vector code measured slower on real pictures than the loop above.)
  if (previous && bpp == 4 && (filter == 1 || filter == 3))
    return UnfilterRowSse2<4>(filter, src, dst, previous, stride);
#endif
  return UnfilterRowPortableImpl(filter, src, dst, previous, stride, bpp);
}

size_t SimplePngDecodeBytes(Size size) {
  if (!size.IsPositive()) return 0;
  const uint64_t width = static_cast<uint64_t>(size.width) + 1, height = static_cast<uint64_t>(size.height) + 1;
  const uint64_t bytes = height * (width * 4 + 1);
  return bytes > SIZE_MAX / 4 ? 0 : static_cast<size_t>(bytes);
}

bool PngDataCanFillPicture(std::string_view bytes) {
  const std::optional<PngHeader> header = ReadPngHeader(bytes);
  if (!header || !header->complete) return true;
  const uint64_t width = header->width, height = header->height;
  const int channels = PngChannels(header->colorType);
  const uint64_t depth = header->depth;
  if (width == 0 || height == 0 || channels == 0 || depth == 0 || depth > 16) return true;
  // Image data as far as the file has it; a chunk cut short counts with what is there.
  uint64_t data = 0;
  PngChunkWalk walk(bytes);
  while (const auto c = walk.Next()) {
    if (c->Is("IDAT")) data += c->data.size();
    if (c->Is("IEND") || c->Cut()) break;
  }
  // Every row holds at least its pixels (interlaced passes only add filter bytes).
  const uint64_t rowBytes = (width * channels * depth + 7) / 8;
  const uint64_t most = data * kMaxInflateRatio + kInflateSlack;
  return rowBytes <= most / height;
}

bool PngChunksFitFile(std::string_view bytes) {
  if (!HasPngSignature(bytes)) return true;
  PngChunkWalk walk(bytes);
  while (const auto c = walk.Next()) {
    if (c->Is("IEND")) break;
    if (c->Cut()) return c->Is("IDAT");
  }
  return true;
}

SimplePngResult DecodeSimplePng(std::string_view bytes, PngImage& image) {
  const std::optional<PngHeader> header = ReadPngHeader(bytes);
  if (!header || !header->complete) return SimplePngResult::NotSimple;
  const uint32_t width = header->width, height = header->height;
  const uint8_t type = header->colorType;
  if (header->depth != 8 || (type != 2 && type != 6) || header->compression != 0 || header->filter != 0 ||
      header->interlace != 0)
    return SimplePngResult::NotSimple;
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return SimplePngResult::Damaged;
  if (!PngDataCanFillPicture(bytes)) return SimplePngResult::Damaged;

  // A colour key needs the full decoder; look through the chunks before decoding anything.
  // Every chunk up to the end is checked against the file here, so the data walk below need not.
  PngChunkWalk check(bytes);
  while (const auto c = check.Next()) {
    if (!c->HasRoom()) break;
    if (!c->Whole()) return SimplePngResult::Damaged;
    if (c->Is("tRNS")) return SimplePngResult::NotSimple;
    if (c->Is("IEND")) break;
  }

  // A decode begun while the converter wrote the file is finished instead (the same picture), when
  // it has read at least two fifths of the file: the rest through its streaming inflate costs more
  // than the whole file through the faster one otherwise.
  if (const std::shared_ptr<TPngFollower> followed = TPngFollowScope::Take()) {
    if (followed->Bytes().size() * 5 >= bytes.size() * 2) {
      TTraceScope rest("rest of the decode begun while written (within raster decode)");
      if (followed->Finish(bytes, image)) return SimplePngResult::Decoded;
    }
  }  // one not finished goes here, with its memory, before the decode below takes its own
  // A large picture decoded while the host's other threads are to be answered goes in steps, the
  // streaming inflate with answers between them: the one call of the faster inflate below holds the
  // thread for all of it (up to a tenth of a second for 2400 x 1800 on a busy machine). Smaller
  // ones are done sooner in one call than in steps.
  const uint64_t inflatedBytes = uint64_t{height} * (uint64_t{width} * (type == 6 ? 4 : 3) + 1);
  if (inflatedBytes > kStepwiseDecodeBytes && inflatedBytes <= SIZE_MAX / 4 && AnswersAllowed()) {
    TTraceScope steps("decode in steps (within raster decode)");
    TPngFollower stepwise(static_cast<size_t>(inflatedBytes));
    if (stepwise.Finish(bytes, image)) return SimplePngResult::Decoded;
  }
  // The image data inflated in one call into the picture's own memory, grown by the filter byte of
  // each row, and unfiltered there in place: the only buffer as large as the picture is the
  // picture. (Row y moves y + 1 bytes towards the start; every byte is read before its place is
  // written.)
  AnswerWaitingCallersIfDue();
  PngImage result;
  if (!result.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height),
                       type == 6 ? PngColorType::Rgba : PngColorType::Rgb, 8, height))
    return SimplePngResult::Damaged;
  const int bpp = type == 6 ? 4 : 3;
  const size_t stride = result.rowBytes;

  // The compressed stream: one chunk is read where it lies; more are joined (no more than the file,
  // which is in memory already).
  std::string_view stream;
  std::string joined;
  size_t chunks = 0;
  PngChunkWalk walk(bytes);
  while (const auto c = walk.Next()) {
    if (!c->HasRoom() || c->Is("IEND")) break;
    if (!c->Is("IDAT")) continue;
    if (++chunks == 1) {
      stream = c->data;
    } else {
      try {
        if (chunks == 2) joined.assign(stream);
        joined.append(c->data);
      } catch (...) {
        // No memory to join the data: a picture that cannot be shown, not a crash.
        return SimplePngResult::Damaged;
      }
      stream = joined;
    }
  }
  AnswerWaitingCallersIfDue();
  const bool traced = TLoadTrace::Active();
  const auto inflateStart = traced ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!inflater) return SimplePngResult::Damaged;
  // Exactly the picture's bytes, or the data is damaged: cut short, a byte too many, a broken
  // checksum.
  const libdeflate_result inflated = libdeflate_zlib_decompress(inflater, stream.data(), stream.size(),
                                                                result.pixels.data(), result.pixels.size(), nullptr);
  libdeflate_free_decompressor(inflater);
  // The inflate's share of the decode, for the load trace (counted within "raster decode" as well).
  if (traced)
    TLoadTrace::Add("inflate (within raster decode)",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inflateStart).count());
  if (inflated != LIBDEFLATE_SUCCESS) return SimplePngResult::Damaged;

  uint8_t* const base = result.pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    AnswerWaitingCallersIfDue();
    const uint8_t* src = base + static_cast<size_t>(y) * (stride + 1);
    uint8_t* dst = base + static_cast<size_t>(y) * stride;
    const uint8_t filter = src[0];
    if (!UnfilterPngRow(filter, src + 1, dst, y > 0 ? dst - stride : nullptr, stride, bpp))
      return SimplePngResult::Damaged;
  }
  result.pixels.resize(static_cast<size_t>(height) * stride);
  image = std::move(result);
  return SimplePngResult::Decoded;
}

}  // namespace pictara

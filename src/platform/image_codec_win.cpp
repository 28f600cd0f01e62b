// PNG and BMP through the Windows Imaging Component.
//
// WIC hands out pixels in its own formats (BGR order, little-endian 16-bit samples, sometimes an
// added alpha channel for a tRNS colour key). The header, palette and tRNS are read from the PNG's
// chunks here, and WIC's pixels are put back into the PNG's own layout, so that both systems give
// the same PngImage for the same file.
#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/image_codec.h"
#include "platform/image_codec_wic_win.h"
#include "platform/window_win.h"
#include "base/utf.h"
#include "platform/image_codec_bmp.h"
#include "platform/png_chunks.h"
#include "platform/png_repack.h"
#include "platform/png_simple.h"

namespace pictara {

namespace wic {

// Returns an empty pointer when the factory cannot be created. Every caller holds a wic::ComScope
// while it uses the factory and tests the pointer before using it.
ComPtr<IWICImagingFactory> CreateFactory() {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Put()))))
    factory.Reset();
  return factory;
}

}  // namespace wic

namespace {

using wic::ComPtr;

// `error` may be null, in which case the message is dropped.
void SetError(std::string* error, const char* message) {
  if (error) *error = message;
}

// The cast removes const only because InitializeFromMemory takes a non-const BYTE pointer. The
// stream is set over the caller's bytes. Any failed step leaves the returned pointer empty.
ComPtr<IWICStream> StreamOn(IWICImagingFactory* factory, std::string_view bytes) {
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.Put())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()))))
    stream.Reset();
  return stream;
}

// Only frame 0 is decoded, and metadata is read on demand rather than cached up front. A failure
// at any step leaves the frame empty.
ComPtr<IWICBitmapFrameDecode> FirstFrame(IWICImagingFactory* factory, IWICStream* stream,
                                         const GUID& container) {
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateDecoder(container, nullptr, decoder.Put())) ||
      FAILED(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, frame.Put())))
    frame.Reset();
  return frame;
}

// How the samples of the WIC pixel formats that are repacked sit in memory.
struct Layout {
  const GUID* format;
  SampleLayout samples;
};

// In each entry, the first two numbers are the byte size of one sample and the number of samples
// per pixel, which CopyIntoPngLayout reads. The BGR and RGB rows differ only in the order of the
// next three numbers, and the last number is -1 for every format without alpha. Both RGBA targets
// of the converter in DecodePng appear in this table.
constexpr Layout kLayouts[] = {
    {&GUID_WICPixelFormat8bppGray, {1, 1, 0, 0, 0, -1}},
    {&GUID_WICPixelFormat16bppGray, {2, 1, 0, 0, 0, -1}},
    {&GUID_WICPixelFormat24bppBGR, {1, 3, 2, 1, 0, -1}},
    {&GUID_WICPixelFormat24bppRGB, {1, 3, 0, 1, 2, -1}},
    {&GUID_WICPixelFormat32bppBGRA, {1, 4, 2, 1, 0, 3}},
    {&GUID_WICPixelFormat32bppRGBA, {1, 4, 0, 1, 2, 3}},
    {&GUID_WICPixelFormat48bppRGB, {2, 3, 0, 1, 2, -1}},
    {&GUID_WICPixelFormat64bppRGBA, {2, 4, 0, 1, 2, 3}},
};

const Layout* FindLayout(const GUID& format) {
  for (const Layout& l : kLayouts)
    if (IsEqualGUID(*l.format, format)) return &l;
  return nullptr;
}

// Formats whose rows are already the PNG's rows (packed, MSB first).
bool IsPackedAsPng(const GUID& format, const PngImage& image) {
  // Palette and grey images at 1, 2, 4 and 8 bits are the cases whose WIC rows can be copied
  // straight into the PNG rows. Any other colour type or depth returns false.
  if (image.colorType == PngColorType::Palette) {
    switch (image.bitDepth) {
      case 1: return IsEqualGUID(format, GUID_WICPixelFormat1bppIndexed);
      case 2: return IsEqualGUID(format, GUID_WICPixelFormat2bppIndexed);
      case 4: return IsEqualGUID(format, GUID_WICPixelFormat4bppIndexed);
      case 8: return IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed);
    }
  }
  if (image.colorType == PngColorType::Grey) {
    switch (image.bitDepth) {
      case 1: return IsEqualGUID(format, GUID_WICPixelFormatBlackWhite);
      case 2: return IsEqualGUID(format, GUID_WICPixelFormat2bppGray);
      case 4: return IsEqualGUID(format, GUID_WICPixelFormat4bppGray);
      case 8: return IsEqualGUID(format, GUID_WICPixelFormat8bppGray);
    }
  }
  return false;
}

// Copies WIC pixels of `layout` into the PNG's layout, a band of rows at a time so that no
// second full-size copy of the picture is held.
bool CopyIntoPngLayout(IWICBitmapSource* source, const SampleLayout& layout, PngImage& image) {
  // Example: a 1000-pixel-wide 48bppRGB source has a stride of 1000 × 2 × 3 = 6000 bytes, so a
  // 64-row band takes a buffer of 384000 bytes.
  const UINT srcStride = static_cast<UINT>(image.width) * layout.bytesPerSample * layout.samplesPerPixel;
  const int32_t band = 64;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(static_cast<size_t>(srcStride) * band);
  } catch (...) {
    // No memory for a band of rows: the picture cannot be read, which the caller reports.
    return false;
  }
  for (int32_t y0 = 0; y0 < image.height; y0 += band) {
    // The last band may be shorter. Example: with a height of 100, the bands are rows 0–63 and
    // 64–99 (36 rows).
    const int32_t rows = std::min(band, image.height - y0);
    WICRect rect{0, y0, image.width, rows};
    if (FAILED(source->CopyPixels(&rect, srcStride, srcStride * rows, buffer.data()))) return false;
    // Each band is repacked at its own y0 into the image that was allocated in full before this
    // call.
    RepackIntoPngRows(buffer.data(), srcStride, y0, rows, layout, image);
  }
  return true;
}

}  // namespace

std::optional<PngImage> DecodePng(std::string_view bytes, std::string* error) {
  // What the converters write is decoded directly: several times faster than the imaging
  // component under Wine, and pixel for pixel the same.
  PngImage simple;
  // The simple decoder answers first. A damaged file ends the decode right here, and only a PNG it
  // does not handle goes on to WIC.
  switch (DecodeSimplePng(bytes, simple)) {
    case SimplePngResult::Decoded: return simple;
    case SimplePngResult::Damaged: SetError(error, "Invalid PNG file"); return std::nullopt;
    case SimplePngResult::NotSimple: break;
  }
  // Before WIC runs, PngDataCanFillPicture and ReadPngChunkInfo test the bytes themselves. The
  // chunks supply the header, the palette and tRNS, which WIC's pixels lack in the PNG's own form.
  if (!PngDataCanFillPicture(bytes)) {
    SetError(error, "Invalid PNG file");
    return std::nullopt;
  }
  const std::optional<PngChunkInfo> chunks = ReadPngChunkInfo(bytes);
  if (!chunks) {
    SetError(error, "Not a PNG file");
    return std::nullopt;
  }
  const PngHeader& header = chunks->header;
  wic::ComScope com;
  ComPtr<IWICImagingFactory> factory = wic::CreateFactory();
  if (!factory) {
    SetError(error, "The imaging component is not available");
    return std::nullopt;
  }
  ComPtr<IWICStream> stream = StreamOn(factory.Get(), bytes);
  ComPtr<IWICBitmapFrameDecode> frame = stream ? FirstFrame(factory.Get(), stream.Get(), GUID_ContainerFormatPng)
                                               : ComPtr<IWICBitmapFrameDecode>();
  UINT w = 0, h = 0;
  WICPixelFormatGUID format{};
  if (!frame || FAILED(frame->GetSize(&w, &h)) || FAILED(frame->GetPixelFormat(&format))) {
    SetError(error, "Invalid PNG file");
    return std::nullopt;
  }
  PngImage image;
  // WIC's size must agree with the IHDR header, and the image takes its colour type and depth from
  // that header, not from WIC's pixel format.
  if (w != header.width || h != header.height ||
      !image.Allocate(static_cast<int32_t>(w), static_cast<int32_t>(h),
                      static_cast<PngColorType>(header.colorType), header.depth)) {
    SetError(error, "Invalid PNG file");
    return std::nullopt;
  }
  const std::vector<uint8_t>& trns = chunks->trns;
  if (image.colorType == PngColorType::Palette) {
    image.palette = chunks->palette;
    // tRNS gives one alpha value per palette entry in order. Entries beyond the end of tRNS keep
    // their alpha, and extra tRNS bytes beyond the palette are ignored.
    for (size_t i = 0; i < trns.size() && i < image.palette.size(); ++i) image.palette[i].a = trns[i];
  } else if (image.colorType == PngColorType::Grey && trns.size() >= 2) {
    // For grey, the key is the first two tRNS bytes read big-endian. Example: 0x01 0x02 gives 258.
    image.colorKey = PngColorKey{static_cast<uint16_t>((trns[0] << 8) | trns[1]), 0, 0, 0};
  } else if (image.colorType == PngColorType::Rgb && trns.size() >= 6) {
    auto v = [&](int i) { return static_cast<uint16_t>((trns[i] << 8) | trns[i + 1]); };
    // For RGB, the key is three big-endian 16-bit values, taken from the tRNS bytes at offsets 0,
    // 2 and 4.
    image.colorKey = PngColorKey{0, v(0), v(2), v(4)};
  }

  bool ok = false;
  // The copy takes one of three routes: rows WIC already packs as PNG rows are copied whole,
  // formats in kLayouts are repacked band by band, and any other format is converted to RGBA first
  // and then repacked.
  if (IsPackedAsPng(format, image)) {
    ok = SUCCEEDED(frame->CopyPixels(nullptr, static_cast<UINT>(image.rowBytes),
                                     static_cast<UINT>(image.pixels.size()), image.pixels.data()));
  } else if (const Layout* layout = FindLayout(format)) {
    ok = CopyIntoPngLayout(frame.Get(), layout->samples, image);
  } else {
    // Anything else: let WIC convert to RGBA, with 16 bits where the image has them.
    const bool deep = image.bitDepth == 16;
    // A 16-bit image is converted to 64bppRGBA so that its depth survives the conversion; any
    // other depth goes to 32bppRGBA.
    const GUID& target = deep ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppRGBA;
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(factory->CreateFormatConverter(converter.Put())) &&
        SUCCEEDED(converter->Initialize(frame.Get(), target, WICBitmapDitherTypeNone, nullptr, 0,
                                        WICBitmapPaletteTypeCustom)))
      ok = CopyIntoPngLayout(converter.Get(), FindLayout(target)->samples, image);
  }
  if (!ok) {
    SetError(error, "Invalid PNG file");
    return std::nullopt;
  }
  return image;
}

std::optional<std::string> EncodePng(const PngImage& image, std::string* error) {
  const bool rgba = image.colorType == PngColorType::Rgba;
  // Only 8-bit RGB or RGBA of positive size, whose pixel buffer holds at least rowBytes × height
  // bytes, is accepted.
  if (image.bitDepth != 8 || (!rgba && image.colorType != PngColorType::Rgb) || image.width <= 0 ||
      image.height <= 0 || image.pixels.size() < image.rowBytes * static_cast<size_t>(image.height)) {
    SetError(error, "Only 8-bit RGB and RGBA images can be written");
    return std::nullopt;
  }
  wic::ComScope com;
  ComPtr<IWICImagingFactory> factory = wic::CreateFactory();
  ComPtr<IStream> memory;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> props;
  WICPixelFormatGUID format = rgba ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
  const WICPixelFormatGUID wanted = format;
  // The memory stream frees its HGLOBAL when it is released. SetPixelFormat may substitute a
  // different format, so any result other than the one asked for is treated as a failure.
  if (!factory || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Put())) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) ||
      FAILED(encoder->Initialize(memory.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.Put(), props.Put())) || FAILED(frame->Initialize(props.Get())) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) ||
      FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, wanted)) {
    SetError(error, "PNG encoding failed");
    return std::nullopt;
  }
  // WIC takes blue first; swap a band of rows at a time.
  const int channels = rgba ? 4 : 3;
  const UINT stride = static_cast<UINT>(image.width) * channels;
  const int32_t band = 64;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * band);
  // Rows go to WIC in bands of 64, each band reordered from RGB(A) into BGR(A) inside a single
  // band-sized buffer. Successive WritePixels calls append rows from the top down.
  for (int32_t y0 = 0; y0 < image.height; y0 += band) {
    const int32_t count = std::min(band, image.height - y0);
    for (int32_t r = 0; r < count; ++r) {
      const uint8_t* s = image.Row(y0 + r);
      uint8_t* d = rows.data() + static_cast<size_t>(r) * stride;
      for (int32_t x = 0; x < image.width; ++x, s += channels, d += channels) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (rgba) d[3] = s[3];
      }
    }
    if (FAILED(frame->WritePixels(static_cast<UINT>(count), stride, stride * count, rows.data()))) {
      SetError(error, "PNG encoding failed");
      return std::nullopt;
    }
  }
  STATSTG stat{};
  LARGE_INTEGER zero{};
  // Both commits finish the file in the memory stream. Stat then gives its size, and the seek
  // rewinds the stream, whose position is left at the end after writing, so that Read starts at
  // the first byte.
  if (FAILED(frame->Commit()) || FAILED(encoder->Commit()) || FAILED(memory->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(memory->Seek(zero, STREAM_SEEK_SET, nullptr))) {
    SetError(error, "PNG encoding failed");
    return std::nullopt;
  }
  std::string out(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  ULONG read = 0;
  // A short read counts as a failure, because the whole encoded file is expected in one Read.
  if (FAILED(memory->Read(out.data(), static_cast<ULONG>(out.size()), &read)) || read != out.size()) {
    SetError(error, "PNG encoding failed");
    return std::nullopt;
  }
  return out;
}

std::optional<Bitmap> ReadBmp(std::string_view bytes, std::string* error) {
  // Input shorter than 26 bytes, or without the "BM" signature, is rejected before any WIC object
  // is created.
  if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') {
    SetError(error, "Not a BMP file");
    return std::nullopt;
  }
  if (!BmpPixelDataFits(bytes)) {
    SetError(error, "Invalid BMP file");
    return std::nullopt;
  }
  wic::ComScope com;
  ComPtr<IWICImagingFactory> factory = wic::CreateFactory();
  ComPtr<IWICStream> stream = factory ? StreamOn(factory.Get(), bytes) : ComPtr<IWICStream>();
  ComPtr<IWICBitmapFrameDecode> frame = stream ? FirstFrame(factory.Get(), stream.Get(), GUID_ContainerFormatBmp)
                                               : ComPtr<IWICBitmapFrameDecode>();
  UINT w = 0, h = 0;
  WICPixelFormatGUID format{};
  // Zero sizes are refused, and sizes above 0x7fffffff are refused so that the int32_t casts below
  // keep their value.
  if (!frame || FAILED(frame->GetSize(&w, &h)) || FAILED(frame->GetPixelFormat(&format)) || w == 0 ||
      h == 0 || w > 0x7fffffff || h > 0x7fffffff) {
    SetError(error, "Invalid BMP file");
    return std::nullopt;
  }
  struct Kind {
    const GUID* format;
    PixelFormat pixelFormat;
  };
  // Only these six WIC formats are accepted. Both 32bpp variants map to pf32bit, and any other
  // format is reported as unsupported.
  static const Kind kKinds[] = {
      {&GUID_WICPixelFormat1bppIndexed, PixelFormat::pf1bit}, {&GUID_WICPixelFormat4bppIndexed, PixelFormat::pf4bit},
      {&GUID_WICPixelFormat8bppIndexed, PixelFormat::pf8bit}, {&GUID_WICPixelFormat24bppBGR, PixelFormat::pf24bit},
      {&GUID_WICPixelFormat32bppBGR, PixelFormat::pf32bit},   {&GUID_WICPixelFormat32bppBGRA, PixelFormat::pf32bit},
  };
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds)
    if (IsEqualGUID(*k.format, format)) kind = &k;
  if (!kind) {
    SetError(error, "Unsupported BMP pixel format");
    return std::nullopt;
  }
  Bitmap bmp;
  if (!bmp.SetSize(static_cast<int32_t>(w), static_cast<int32_t>(h), kind->pixelFormat)) {
    SetError(error, "Out of memory for BMP image");
    return std::nullopt;
  }
  // WIC writes the rows using the bitmap's own stride, so any padding Bitmap keeps at the end of a
  // row is respected.
  if (FAILED(frame->CopyPixels(nullptr, static_cast<UINT>(bmp.Stride()), static_cast<UINT>(bmp.bits.size()),
                               bmp.bits.data()))) {
    SetError(error, "Invalid BMP file");
    return std::nullopt;
  }
  if (BitsPerPixel(kind->pixelFormat) <= 8) {
    ComPtr<IWICPalette> palette;
    UINT count = 0;
    if (FAILED(factory->CreatePalette(palette.Put())) || FAILED(frame->CopyPalette(palette.Get())) ||
        FAILED(palette->GetColorCount(&count))) {
      SetError(error, "Invalid BMP palette");
      return std::nullopt;
    }
    std::vector<WICColor> colours(count);
    if (count && FAILED(palette->GetColors(count, colours.data(), &count))) {
      SetError(error, "Invalid BMP palette");
      return std::nullopt;
    }
    for (UINT i = 0; i < count; ++i) {
      const WICColor c = colours[i];
      // A WICColor holds red in bits 16–23, green in 8–15 and blue in 0–7. Example: 0xFF336699
      // becomes r 0x33, g 0x66, b 0x99. Alpha is always set to 255.
      bmp.palette.push_back(Rgba{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                 static_cast<uint8_t>(c), 255});
    }
  }
  return bmp;
}

bool WritePngFile(const std::string& name, const PngImage& image, std::string* error) {
  // The whole file is encoded in memory first, so a failed encode never creates or empties the
  // target file.
  std::optional<std::string> data = EncodePng(image, error);
  if (!data) return false;
  HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetError(error, "Cannot write the PNG file");
    return false;
  }
  DWORD written = 0;
  // The data is written in one WriteFile call, and it counts as written only when every byte was
  // stored. A failed CloseHandle is also reported as a failure.
  const bool ok = WriteFile(file, data->data(), static_cast<DWORD>(data->size()), &written, nullptr) &&
                  written == data->size();
  if (!CloseHandle(file) || !ok) {
    SetError(error, "Cannot write the PNG file");
    return false;
  }
  return true;
}

}  // namespace pictara

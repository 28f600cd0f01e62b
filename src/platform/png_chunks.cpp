/*
 * Parses PNG structure from raw bytes without decoding pixels. PngChunkWalk steps from offset 8
 * one chunk at a time and clips each body to the bytes present. ReadPngChunkInfo drives it to
 * collect IHDR, PLTE and tRNS until the first IDAT or IEND, while ReadPngHeader reads an IHDR at
 * its fixed place directly.
 */
#include "platform/png_chunks.h"

#include <algorithm>
#include <cstring>

namespace pictara {

namespace {

uint32_t Be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

bool HasPngSignature(std::string_view bytes) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::optional<PngChunk> PngChunkWalk::Next() {
  // The length and type fields must be present; pos_ is 64-bit, so a huge declared length moves it
  // past the end rather than wrapping.
  if (pos_ + 8 > bytes_.size()) return std::nullopt;
  const size_t at = static_cast<size_t>(pos_);
  PngChunk c;
  c.offset = at;
  c.left = bytes_.size() - at;
  c.length = Be32(Bytes(bytes_) + at);
  c.type = bytes_.substr(at + 4, 4);
  c.data = bytes_.substr(at + 8, std::min<uint64_t>(c.length, c.left - 8));
  // Advances over head, body and checksum even for a cut chunk, so the next call returns nullopt.
  pos_ += uint64_t{12} + c.length;
  return c;
}

std::optional<PngHeader> ReadPngHeader(std::string_view bytes) {
  if (bytes.size() < 24 || !HasPngSignature(bytes) || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  const uint8_t* h = Bytes(bytes) + 16;
  PngHeader header;
  header.width = Be32(h);
  header.height = Be32(h + 4);
  // Complete needs length 13 and bytes through the checksum: 8 + 4 + 4 + 13 + 4 = 33.
  header.complete = Be32(Bytes(bytes) + 8) == 13 && bytes.size() >= 8 + 25;
  if (header.complete) {
    header.depth = h[8];
    header.colorType = h[9];
    header.compression = h[10];
    header.filter = h[11];
    header.interlace = h[12];
  }
  return header;
}

std::optional<PngChunkInfo> ReadPngChunkInfo(std::string_view bytes) {
  if (bytes.size() < 8 + 25 || !HasPngSignature(bytes)) return std::nullopt;
  PngChunkInfo info;
  bool haveHeader = false;
  PngChunkWalk walk(bytes);
  while (const auto c = walk.Next()) {
    // With under 12 bytes left the walk ends quietly, while a chunk whose body or checksum
    // overruns the file fails the read.
    if (!c->HasRoom()) break;
    if (!c->Whole()) return std::nullopt;
    const auto* body = Bytes(c->data);
    if (c->Is("IHDR") && c->length >= 13) {
      info.header.width = Be32(body);
      info.header.height = Be32(body + 4);
      info.header.depth = body[8];
      info.header.colorType = body[9];
      info.header.compression = body[10];
      info.header.filter = body[11];
      info.header.interlace = body[12];
      info.header.complete = c->length == 13;
      haveHeader = true;
    } else if (c->Is("PLTE")) {
      info.palette.clear();
      // Whole triples only: a length of 7 gives two entries and ignores the last byte.
      for (uint32_t i = 0; i + 3 <= c->length; i += 3) info.palette.push_back(Rgba{body[i], body[i + 1], body[i + 2], 255});
    } else if (c->Is("tRNS")) {
      info.trns.assign(body, body + c->length);
    } else if (c->Is("IDAT") || c->Is("IEND")) {
      break;
    }
  }
  if (!haveHeader) return std::nullopt;
  return info;
}

}  // namespace pictara

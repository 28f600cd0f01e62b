// Reading a PNG file's structure: the signature, the chunks with their bounds, and the chunks
// the decoders need before any pixel (IHDR, PLTE, tRNS). Nothing here decodes pixels; every
// length is checked against the bytes there are before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/picture.h"

namespace pictara {

bool HasPngSignature(std::string_view bytes);

// One chunk as the file has it.
struct PngChunk {
  size_t offset = 0;       // of its length field
  uint32_t length = 0;     // as declared
  std::string_view type;   // four bytes
  std::string_view data;   // the body as far as the file has it: shorter than length when cut
  size_t left = 0;         // bytes of the file from offset on

  bool Is(std::string_view name) const { return type == name; }
  // The body is cut short by the end of the file.
  bool Cut() const { return data.size() < length; }
  // Body and checksum are in the file.
  bool Whole() const { return uint64_t{length} + 12 <= left; }
  // Room for a chunk with an empty body: fewer bytes than that are no chunk a decoder reads.
  bool HasRoom() const { return left >= 12; }
};

// The chunks one after the other, from the signature on (which the caller has checked); a chunk
// is given when its length and type are in the file.
class PngChunkWalk {
 public:
  explicit PngChunkWalk(std::string_view bytes) : bytes_(bytes) {}
  std::optional<PngChunk> Next();

 private:
  std::string_view bytes_;
  uint64_t pos_ = 8;
};

// The IHDR fields.
struct PngHeader {
  uint32_t width = 0, height = 0;
  uint8_t depth = 0, colorType = 0, compression = 0, filter = 0, interlace = 0;
  // The chunk is of its proper length (13) and in the file with its checksum; otherwise only
  // width and height were read.
  bool complete = false;
};

// The header the format puts first: nullopt without the signature, when the first chunk is no
// IHDR, or with fewer than 24 bytes (the size is not there).
std::optional<PngHeader> ReadPngHeader(std::string_view bytes);

// What a decoder needs to know before the image data: the header (wherever it stands before the
// data), the palette with full alpha, and the tRNS bytes as they are.
struct PngChunkInfo {
  PngHeader header;
  std::vector<Rgba> palette;
  std::vector<uint8_t> trns;
};

// Reads the chunks up to the first image data or end chunk. nullopt without the signature, with
// fewer than 33 bytes, without a header, or when a chunk before the data claims more than the
// file has.
std::optional<PngChunkInfo> ReadPngChunkInfo(std::string_view bytes);

}  // namespace pictara

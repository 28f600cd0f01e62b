#include "platform/png_follow.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/answer_callers.h"
#include "platform/png_chunks.h"
#include "platform/png_simple.h"

namespace pictara {

namespace {

// The largest chunk length the format allows.
constexpr uint32_t kMostChunkLength = 0x7FFFFFFF;
// The rest of the decode once the file is whole goes in steps of this much image data, with the
// host's waiting callers answered between them.
constexpr size_t kFinishStep = size_t{1} << 20;

uint32_t ReadBe32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{u[0]} << 24) | (uint32_t{u[1]} << 16) | (uint32_t{u[2]} << 8) | uint32_t{u[3]};
}

}  // namespace

struct TPngFollower::State {
  enum class Phase { Signature, ChunkHead, Skip, ImageData, Ended, GaveUp };

  explicit State(size_t most) : mostDecodeBytes(most) {}
  ~State() {
    if (inflating) inflateEnd(&z);
  }

  size_t mostDecodeBytes;
  std::string bytes;
  size_t pos = 0;         // the next byte to look at
  Phase phase = Phase::Signature;
  uint64_t skip = 0;      // bytes left to pass over (Skip)
  uint32_t dataLeft = 0;  // bytes of the current image data chunk not yet inflated

  PngImage picture;
  bool haveHeader = false;
  uint32_t width = 0, height = 0;
  int bpp = 0;
  size_t stride = 0;
  uint64_t expected = 0;  // inflated bytes: rows with their filter bytes
  uint64_t inflated = 0;
  uint32_t rows = 0;

  z_stream z{};
  bool inflating = false;
  bool streamEnded = false;

  void GiveUp() {
    phase = Phase::GaveUp;
    // The picture's memory goes at once: the decode of the whole file takes its own.
    picture = PngImage();
    if (inflating) inflateEnd(&z);
    inflating = false;
  }

  // The header, the first chunk of every PNG: only the simple layout is followed, and only within
  // the memory allowed.
  bool TakeHeader(std::string_view body) {
    if (body.size() != 13) return false;
    width = ReadBe32(body.data());
    height = ReadBe32(body.data() + 4);
    const auto depth = static_cast<uint8_t>(body[8]), type = static_cast<uint8_t>(body[9]);
    if (depth != 8 || (type != 2 && type != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
    if (width == 0 || height == 0 || width > kMostChunkLength || height > kMostChunkLength) return false;
    bpp = type == 6 ? 4 : 3;
    const uint64_t need = uint64_t{height} * (uint64_t{width} * static_cast<uint64_t>(bpp) + 1);
    if (need > mostDecodeBytes) return false;
    // As the decode of the whole file lays it out: the rows inflated in place, each with its
    // filter byte, and unfiltered towards the start.
    if (!picture.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height),
                          type == 6 ? PngColorType::Rgba : PngColorType::Rgb, 8, height))
      return false;
    stride = picture.rowBytes;
    expected = uint64_t{height} * (stride + 1);
    if (inflateInit(&z) != Z_OK) return false;
    inflating = true;
    haveHeader = true;
    return true;
  }

  // Walks the chunks up to image data there is to inflate: true when some has arrived, false when
  // more bytes are needed or nothing is left to do.
  bool ReachImageData() {
    for (;;) {
      switch (phase) {
        case Phase::Signature:
          if (bytes.size() < 8) return false;
          if (!HasPngSignature(bytes)) {
            GiveUp();
            return false;
          }
          pos = 8;
          phase = Phase::ChunkHead;
          break;
        case Phase::ChunkHead: {
          if (bytes.size() - pos < 8) return false;
          const uint32_t length = ReadBe32(bytes.data() + pos);
          const std::string_view type(bytes.data() + pos + 4, 4);
          if (length > kMostChunkLength) {
            GiveUp();
            return false;
          }
          if (!haveHeader) {
            if (type != "IHDR") {
              GiveUp();
              return false;
            }
            if (bytes.size() - pos - 8 < length) return false;
            if (!TakeHeader(std::string_view(bytes.data() + pos + 8, length))) {
              GiveUp();
              return false;
            }
            pos += 8 + static_cast<size_t>(length);
            skip = 4;
            phase = Phase::Skip;
          } else if (type == "IDAT") {
            pos += 8;
            dataLeft = length;
            phase = Phase::ImageData;
          } else if (type == "IEND" || type == "tRNS") {
            // The data ended before its stream did (damaged), or a colour key: the decode of the
            // whole file decides.
            GiveUp();
            return false;
          } else {
            pos += 8;
            skip = uint64_t{length} + 4;
            phase = Phase::Skip;
          }
          break;
        }
        case Phase::Skip: {
          const uint64_t here = std::min<uint64_t>(skip, bytes.size() - pos);
          pos += static_cast<size_t>(here);
          skip -= here;
          if (skip > 0) return false;
          phase = Phase::ChunkHead;
          break;
        }
        case Phase::ImageData:
          if (dataLeft == 0) {
            skip = 4;
            phase = Phase::Skip;
            break;
          }
          return pos < bytes.size();
        case Phase::Ended:
        case Phase::GaveUp:
          return false;
      }
    }
  }

  // Unfilters every row the inflate has completed.
  bool UnfilterCompleteRows() {
    uint8_t* const base = picture.pixels.data();
    while (rows < height && uint64_t{rows + 1} * (stride + 1) <= inflated) {
      const uint8_t* src = base + static_cast<size_t>(rows) * (stride + 1);
      uint8_t* dst = base + static_cast<size_t>(rows) * stride;
      if (!UnfilterPngRow(src[0], src + 1, dst, rows > 0 ? dst - stride : nullptr, stride, bpp)) return false;
      ++rows;
    }
    return true;
  }

  bool Step(size_t budget) {
    size_t done = 0;
    bool progressed = true;
    while (done < budget && progressed && ReachImageData()) {
      const size_t inHere = std::min<size_t>(dataLeft, bytes.size() - pos);
      const size_t outHere = static_cast<size_t>(std::min<uint64_t>(expected - inflated, budget - done));
      z.next_in = reinterpret_cast<Bytef*>(bytes.data() + pos);
      z.avail_in = static_cast<uInt>(std::min<size_t>(inHere, 1u << 30));
      z.next_out = picture.pixels.data() + inflated;
      z.avail_out = static_cast<uInt>(std::min<size_t>(outHere, 1u << 30));
      const uInt inBefore = z.avail_in, outBefore = z.avail_out;
      // Inflated bytes of earlier calls are no longer read here (older history comes from the
      // stream's own window), so the rows unfiltered in place between calls are safe.
      const int result = inflate(&z, Z_NO_FLUSH);
      const size_t used = inBefore - z.avail_in, made = outBefore - z.avail_out;
      pos += used;
      dataLeft -= static_cast<uint32_t>(used);
      inflated += made;
      done += made;
      progressed = used > 0 || made > 0;
      if (!UnfilterCompleteRows()) {
        GiveUp();
        return false;
      }
      if (result == Z_STREAM_END) {
        // What follows the stream is not read, as in the decode of the whole file.
        streamEnded = true;
        phase = Phase::Ended;
        inflateEnd(&z);
        inflating = false;
        return false;
      }
      if (result != Z_OK && result != Z_BUF_ERROR) {
        GiveUp();
        return false;
      }
    }
    return progressed && phase != Phase::Ended && phase != Phase::GaveUp && ReachImageData();
  }
};

TPngFollower::TPngFollower(size_t mostDecodeBytes) : s_(std::make_unique<State>(mostDecodeBytes)) {}

TPngFollower::~TPngFollower() = default;

void TPngFollower::Append(std::string_view more) {
  if (s_->phase == State::Phase::GaveUp || more.empty()) return;
  try {
    s_->bytes.append(more);
  } catch (...) {
    s_->GiveUp();
  }
}

bool TPngFollower::Step(size_t budget) { return s_->Step(budget); }

bool TPngFollower::Finished() const {
  return s_->phase == State::Phase::Ended || s_->phase == State::Phase::GaveUp;
}

bool TPngFollower::GaveUp() const { return s_->phase == State::Phase::GaveUp; }

const std::string& TPngFollower::Bytes() const { return s_->bytes; }

uint32_t TPngFollower::RowsDone() const { return s_->rows; }

bool TPngFollower::Finish(std::string_view file, PngImage& image) {
  State& s = *s_;
  if (s.phase == State::Phase::GaveUp) return false;
  // Only a file that begins with what was read can continue the decode.
  if (file.size() < s.bytes.size() || std::memcmp(file.data(), s.bytes.data(), s.bytes.size()) != 0) {
    s.GiveUp();
    return false;
  }
  Append(file.substr(s.bytes.size()));
  while (s.Step(kFinishStep)) AnswerWaitingCallersIfDue();
  if (!s.streamEnded || s.inflated != s.expected || s.rows != s.height) {
    s.GiveUp();
    return false;
  }
  s.picture.pixels.resize(static_cast<size_t>(s.height) * s.stride);
  image = std::move(s.picture);
  s.picture = PngImage();
  s.phase = State::Phase::GaveUp;  // handed over: nothing is left to give
  return true;
}

// ---- TPngFollowScope --------------------------------------------------------------------------

namespace {
thread_local TPngFollowScope* gFollowScope = nullptr;
}  // namespace

TPngFollowScope::TPngFollowScope() : previous_(gFollowScope) { gFollowScope = this; }

TPngFollowScope::~TPngFollowScope() { gFollowScope = previous_; }

std::shared_ptr<TPngFollower> TPngFollowScope::Begin(size_t mostDecodeBytes) {
  if (!gFollowScope || mostDecodeBytes == 0) return nullptr;
  gFollowScope->follower_ = std::make_shared<TPngFollower>(mostDecodeBytes);
  return gFollowScope->follower_;
}

std::shared_ptr<TPngFollower> TPngFollowScope::Take() {
  if (!gFollowScope) return nullptr;
  std::shared_ptr<TPngFollower> follower = std::exchange(gFollowScope->follower_, nullptr);
  return follower && !follower->GaveUp() ? follower : nullptr;
}

}  // namespace pictara

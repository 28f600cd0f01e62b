// The decode of a converter's PNG begun while the converter still writes it. A converter
// compresses its picture row by row and writes the file front to back, often over a good part of
// its run; what has been written can be inflated and unfiltered meanwhile, so that after the exit
// only the last part is left to decode.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/picture.h"

namespace pictara {

// Follows one simple PNG (see png_simple.h) as its bytes arrive. Append gives it the file's next
// bytes; Step inflates and unfilters what they complete. Finish takes the whole file once it is
// written: when the file begins with the bytes appended, the rest is decoded and the picture is
// exactly what DecodeSimplePng makes of that file. Anything else (another layout, a colour key, a
// picture larger than the follower may take, a file that differs from what was read, damaged
// data) gives the follower up, and the decode of the whole file decides.
class TPngFollower {
 public:
  // `mostDecodeBytes`: the most memory the decode may take (see SimplePngDecodeBytes); a header
  // that asks for more gives up before anything is taken.
  explicit TPngFollower(size_t mostDecodeBytes);
  ~TPngFollower();
  TPngFollower(const TPngFollower&) = delete;
  TPngFollower& operator=(const TPngFollower&) = delete;

  void Append(std::string_view more);
  // Decodes at most about `budget` bytes of image data from what has arrived; true when more is
  // there to decode at once.
  bool Step(size_t budget);
  // Nothing more to do: given up, or the image data has ended.
  bool Finished() const;
  bool GaveUp() const;
  const std::string& Bytes() const;
  // The rows decoded so far.
  uint32_t RowsDone() const;
  // The file as written: true with `image` set when the follower's decode completes on it.
  bool Finish(std::string_view file, PngImage& image);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// While alive on a thread, a load's conversion may follow its converter's PNG (Begin), and the
// next simple decode on that thread finishes that decode (Finish) instead of starting over, when
// the file it decodes begins with what the follower has read. Scopes nest; the innermost one counts.
class TPngFollowScope {
 public:
  TPngFollowScope();
  ~TPngFollowScope();
  TPngFollowScope(const TPngFollowScope&) = delete;
  TPngFollowScope& operator=(const TPngFollowScope&) = delete;

  // A new follower in the innermost scope on this thread, in place of one there; null without a
  // scope.
  static std::shared_ptr<TPngFollower> Begin(size_t mostDecodeBytes);
  // The innermost scope's follower, taken out; null when there is none or it has given up.
  static std::shared_ptr<TPngFollower> Take();

 private:
  std::shared_ptr<TPngFollower> follower_;
  TPngFollowScope* previous_;
};

}  // namespace pictara

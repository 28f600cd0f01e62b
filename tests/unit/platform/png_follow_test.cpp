// The decode that follows a PNG as it is written, held to the decode of the whole file: real
// rsvg-convert renders (RGBA and opaque RGB, image data in many chunks), arriving in pieces of any
// size, and every way a follower must give up and leave the picture to the whole decode.
#include "platform/png_follow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image_codec_cases.h"
#include "platform/answer_callers.h"
#include "platform/files.h"
#include "platform/png_chunks.h"
#include "platform/png_simple.h"

namespace pictara {
namespace {

std::string Fixture(const std::string& name) { return std::string(PICTARA_FIXTURES) + "/" + name; }

std::string Render(const std::string& options) {
  const std::string out = ::testing::TempDir() + "pictara_follow_" + std::to_string(::getpid()) + ".png";
  const std::string command =
      "/usr/bin/rsvg-convert" + options + " " + Fixture("viewer/diagram1000x500.svg") + " -o " + out;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::optional<std::string> bytes = ReadFileBytes(out);
  ::unlink(out.c_str());
  return bytes.value_or(std::string());
}

std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// The same file with its image data cut into chunks of `piece` bytes and a text chunk after the
// first of them (the format allows chunks between image data chunks only of kinds a decoder
// skips; checksums are not read by either decoder and are left zero).
std::string Rechunked(const std::string& png, size_t piece) {
  std::string data, head, tail;
  PngChunkWalk walk(png);
  while (const auto c = walk.Next()) {
    const std::string whole = png.substr(c->offset, c->length + 12);
    if (c->Is("IDAT"))
      data += std::string(c->data);
    else if (data.empty())
      head += whole;
    else
      tail += whole;
  }
  std::string out = png.substr(0, 8) + head;
  for (size_t at = 0; at < data.size(); at += piece) {
    const std::string body = data.substr(at, piece);
    out += Be32(static_cast<uint32_t>(body.size())) + "IDAT" + body + Be32(0);
    if (at == 0) out += Be32(5) + "tEXtnote!" + Be32(0);
  }
  return out + tail;
}

PngImage WholeDecode(const std::string& png) {
  PngImage image;
  EXPECT_EQ(DecodeSimplePng(png, image), SimplePngResult::Decoded);
  return image;
}

void ExpectSamePicture(const PngImage& got, const PngImage& want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.colorType, want.colorType);
  EXPECT_EQ(got.rowBytes, want.rowBytes);
  EXPECT_TRUE(got.pixels == want.pixels);
}

constexpr size_t kPlenty = size_t{64} << 20;

// Every piece size from one byte to the whole file, with small decode steps between pieces (and
// rows decoded before the end whenever most of the file came early): the picture is the whole
// decode's, byte for byte.
TEST(PngFollow, PictureIsTheWholeDecodesWhateverPiecesArrive) {
  const std::string rgba = Render(" -w 700"), rgb = Render(" -b white -w 700");
  ASSERT_FALSE(rgba.empty());
  ASSERT_FALSE(rgb.empty());
  struct File {
    const char* name;
    std::string bytes;
  } const kFiles[] = {{"RGBA render", rgba}, {"opaque RGB render", rgb}, {"RGBA in 997-byte chunks", Rechunked(rgba, 997)}};
  for (const File& f : kFiles) {
    const PngImage want = WholeDecode(f.bytes);
    for (size_t piece : {size_t{1}, size_t{13}, size_t{4096}, size_t{8192}, f.bytes.size() / 3, f.bytes.size()}) {
      SCOPED_TRACE(std::string(f.name) + ", pieces of " + std::to_string(piece));
      TPngFollower follower(kPlenty);
      // Everything but the last tenth arrives while "the converter runs".
      const size_t early = f.bytes.size() - f.bytes.size() / 10;
      size_t fed = 0;
      for (; fed + piece <= early; fed += piece) {
        follower.Append(std::string_view(f.bytes).substr(fed, piece));
        while (follower.Step(5000)) {
        }
      }
      EXPECT_FALSE(follower.GaveUp());
      if (fed > f.bytes.size() / 2) {
        EXPECT_GT(follower.RowsDone(), 0u);
      }
      PngImage got;
      ASSERT_TRUE(follower.Finish(f.bytes, got));
      ExpectSamePicture(got, want);
    }
  }
}

// What a follower cannot finish is left to the whole decode, which gives its own answer: a file
// that differs from what was read, layouts it does not follow, a header asking for more than it
// may take, damaged or short data.
TEST(PngFollow, WhatItCannotFinishIsLeftToTheWholeDecode) {
  const std::string png = Render(" -w 300");
  ASSERT_FALSE(png.empty());
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  std::string rewritten = png;
  rewritten[29] = static_cast<char>(rewritten[29] ^ 0x5A);  // the header's checksum, which no decoder reads
  std::string damaged = png;
  damaged[png.size() - 40] = static_cast<char>(damaged[png.size() - 40] ^ 0x5A);  // read only at the finish
  const std::optional<std::string> keyed = ReadFileBytes(Fixture("raster/trns_rgb.png"));
  const std::optional<std::string> palette = ReadFileBytes(Fixture("raster/palette8.png"));
  ASSERT_TRUE(keyed && palette);
  struct Case {
    const char* what;
    std::string read;   // what arrived while the converter ran
    std::string file;   // the file as written
    size_t most;        // the decode memory the follower may take
    bool gaveUpEarly;   // before the finish
    SimplePngResult whole;
  } const kCases[] = {
      {"file differs from what was read", rewritten.substr(0, png.size() / 2), png, kPlenty, false,
       SimplePngResult::Decoded},
      {"damaged after what was read", png.substr(0, png.size() / 2), damaged, kPlenty, false, SimplePngResult::Damaged},
      {"cut short", png.substr(0, png.size() / 2), png.substr(0, png.size() - 30), kPlenty, false,
       SimplePngResult::Damaged},
      {"colour key", *keyed, *keyed, kPlenty, true, SimplePngResult::NotSimple},
      {"palette", *palette, *palette, kPlenty, true, SimplePngResult::NotSimple},
      {"larger than allowed", png.substr(0, 64), png, SimplePngDecodeBytes({300, 150}) / 2, true,
       SimplePngResult::Decoded},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PngImage fresh;
    const SimplePngResult whole = DecodeSimplePng(c.file, fresh);
    ASSERT_EQ(whole, c.whole);
    // Straight: Finish says no.
    {
      TPngFollower follower(c.most);
      follower.Append(c.read);
      while (follower.Step(4096)) {
      }
      EXPECT_EQ(follower.GaveUp(), c.gaveUpEarly);
      PngImage got;
      EXPECT_FALSE(follower.Finish(c.file, got));
    }
    // Through a load's scope: the decode gives the whole decode's answer and picture.
    TPngFollowScope scope;
    std::shared_ptr<TPngFollower> follower = TPngFollowScope::Begin(c.most);
    ASSERT_TRUE(follower);
    follower->Append(c.read);
    while (follower->Step(4096)) {
    }
    follower.reset();
    PngImage got;
    ASSERT_EQ(DecodeSimplePng(c.file, got), c.whole);
    if (c.whole == SimplePngResult::Decoded) ExpectSamePicture(got, fresh);
  }
}

// A load's decode finishes the follower of its scope (which is then gone) when it has read a good
// part of the file; one that has read little is dropped for the faster decode of the whole file.
// Without a scope no follower is begun.
TEST(PngFollow, LoadScopeHandsTheFollowerToTheDecode) {
  const std::string png = Render(" -w 400");
  ASSERT_FALSE(png.empty());
  const PngImage want = WholeDecode(png);
  EXPECT_FALSE(TPngFollowScope::Begin(kPlenty));
  for (const size_t tenths : {size_t{8}, size_t{1}}) {
    SCOPED_TRACE(std::to_string(tenths) + " tenths read while written");
    TPngFollowScope scope;
    std::shared_ptr<TPngFollower> follower = TPngFollowScope::Begin(SimplePngDecodeBytes({400, 200}));
    ASSERT_TRUE(follower);
    follower->Append(std::string_view(png).substr(0, png.size() * tenths / 10));
    while (follower->Step(1 << 20)) {
    }
    PngImage got;
    ASSERT_EQ(DecodeSimplePng(png, got), SimplePngResult::Decoded);
    ExpectSamePicture(got, want);
    EXPECT_FALSE(TPngFollowScope::Take()) << "taken by the decode";
    EXPECT_EQ(follower->Finished(), tenths > 4) << "finished by the decode, or left as it was";
  }
}

// A large picture decoded where answers are allowed (a load on the host's window thread) goes in
// steps with answers between them, and is the same picture as the one-call decode elsewhere.
TEST(PngFollow, LargePictureDecodedInStepsWhereAnswersAreAllowed) {
  const std::string png = Render(" -w 3000 -h 2000");  // 18 MB of image data
  ASSERT_FALSE(png.empty());
  const PngImage whole = WholeDecode(png);
  TAnswerScope load(true);
  PngImage stepwise;
  ASSERT_EQ(DecodeSimplePng(png, stepwise), SimplePngResult::Decoded);
  ExpectSamePicture(stepwise, whole);
  // Damaged data is judged as before.
  std::string damaged = png;
  damaged[png.size() - 40] = static_cast<char>(damaged[png.size() - 40] ^ 0x5A);
  PngImage none;
  EXPECT_EQ(DecodeSimplePng(damaged, none), SimplePngResult::Damaged);
}

}  // namespace
}  // namespace pictara

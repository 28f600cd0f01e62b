// Timing program: where the decode of a converter's 1920 x 1080 render goes under Wine, phase by
// phase, each round on fresh memory as a load has it (a large block comes from the system and goes
// back to it when freed, so every decode pays for first touching its pages): reading the file, a
// fresh block of the picture's size written once (the cost of first touching it), the whole
// decode, and the same decode into memory touched before. Asserts only that the decode worked.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/picture.h"
#include "platform/files.h"
#include "platform/png_simple.h"
#include "testbed/testbed.h"
#include "timing.h"

namespace tb = pictara::testbed;

namespace {

TEST(DecodeBench, PhasesOfAFullScreenRender) {
  tb::TempFolder out;
  const std::wstring png = out.Path() + L"screen.png";
  const std::wstring converter = tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe";
  ASSERT_GT(tb::RunHidden(converter, L"-w 1920 -h 1080 -o \"" + png + L"\" \"" +
                                         tb::FixturePath("viewer/screen1920x1080.svg") + L"\""),
            0);
  const int rounds = tb::BenchRounds(30);
  std::vector<double> read, touch, decode, warm;
  const std::string name = tb::Narrow(png);
  for (int round = 0; round < rounds; ++round) {
    double t = tb::NowMs();
    const std::optional<std::string> bytes = pictara::ReadFileBytes(name);
    read.push_back(tb::NowMs() - t);
    ASSERT_TRUE(bytes);

    t = tb::NowMs();
    {
      std::unique_ptr<uint8_t[]> block(new uint8_t[1920u * 1080u * 3u + 1080u]);
      std::memset(block.get(), 1, 1920u * 1080u * 3u + 1080u);
      touch.push_back(tb::NowMs() - t);
    }

    pictara::PngImage image;
    t = tb::NowMs();
    ASSERT_EQ(pictara::DecodeSimplePng(*bytes, image), pictara::SimplePngResult::Decoded);
    decode.push_back(tb::NowMs() - t);

    // Memory the process has touched already: the freed picture's block is taken again at once
    // where the heap keeps it; where it does not, this equals the fresh decode.
    image = {};
    t = tb::NowMs();
    ASSERT_EQ(pictara::DecodeSimplePng(*bytes, image), pictara::SimplePngResult::Decoded);
    warm.push_back(tb::NowMs() - t);
  }
  std::printf("%d rounds, 1920 x 1080 render, medians [quartiles] in ms\n", rounds);
  for (const auto& [label, v] : {std::pair{"file read", &read}, std::pair{"fresh block written once", &touch},
                                 std::pair{"decode", &decode}, std::pair{"decode again", &warm}})
    std::printf("  %-26s %7.2f [%.2f-%.2f]\n", label, tb::Median(*v), tb::Quantile(*v, 0.25), tb::Quantile(*v, 0.75));
}

}  // namespace

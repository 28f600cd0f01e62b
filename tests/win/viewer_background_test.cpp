// The chessboard under a half-transparent drawing through the real plug-in and the real
// converter: T and Ctrl+B switch it and write the settings file at once, BackgroundImage=1 shows
// it from the start, a "Background.png" beside the plug-in is tiled instead, and a broken one
// gives no tile and no message.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testbed/testbed.h"

namespace tb = pictara::testbed;

namespace {

// 100 x 50: opaque blue at x 0..49, y 0..39; half-transparent red at x 50..99, y 0..39; the rows
// 40..49 transparent.
const std::wstring kDrawing = tb::FixturePath("viewer/half_transparent100x50.svg");
// The chessboard's grey squares; white is both the plain background under the drawing and the
// chessboard's other squares.
constexpr uint32_t kGrey = tb::Rgb(0xC8, 0xC8, 0xC8);
constexpr uint32_t kWhite = tb::Rgb(0xFF, 0xFF, 0xFF);
constexpr uint32_t kBlue = tb::Rgb(0, 0, 0xFF);

using tb::ImageBoxOf;

// The key goes to the viewer's image box, not the viewer itself, with the keys in `held` (such as
// VK_CONTROL for Ctrl+B) held down around it.
void PressKey(HWND viewer, UINT key, std::initializer_list<int> held = {}) { tb::PressKey(ImageBoxOf(viewer), key, held); }

std::string ReadText(const std::wstring& path) { return tb::ReadFileBytes(path); }

// The colours of the drawing's transparent strip (rows 40..49), found from its opaque blue part.
struct Strip {
  bool found = false;
  std::vector<uint32_t> pixels;
  // Counts exact matches only, so a blended pixel counts for no colour and makes the tests' "grey
  // plus white equals all" checks fail.
  int Count(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : pixels) n += p == colour;
    return n;
  }
};

// Empty, with found false, when no blue pixel shows; rows and columns past the screenshot's edge
// are dropped, so the strip can be shorter than 8 x 98.
Strip TransparentStrip(HWND viewer) {
  // The picture is painted once its opaque blue part shows.
  const tb::Screenshot shot = tb::WaitForPixels(ImageBoxOf(viewer), [](const tb::Screenshot& s) {
    return std::find(s.pixels.begin(), s.pixels.end(), kBlue) != s.pixels.end();
  });
  Strip strip;
  // The first blue pixel met, scanning rows top-down and left to right, is the picture's top-left
  // corner, since blue fills x 0..49 of rows 0..39; !strip.found stops the outer loop after it.
  for (int y = 0; y < shot.height && !strip.found; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.Pixel(x, y) != kBlue) continue;
      // The top-left corner of the picture.
      strip.found = true;
      // Rows y+41..y+48 and columns x+1..x+98 keep one pixel inside every edge of the strip (rows
      // 40..49, columns 0..99), e.g. a corner at (30, 20) samples rows 61..68 and columns 31..128.
      for (int row = y + 41; row < y + 49 && row < shot.height; ++row)
        for (int col = x + 1; col < x + 99 && col < shot.width; ++col) strip.pixels.push_back(shot.Pixel(col, row));
      break;
    }
  }
  return strip;
}

using tb::IniWithConverter;

// temp_ holds only the intermediate PNG that the "huge claim" case patches.
class ViewerBackgroundTest : public ::testing::Test {
 protected:
  void SetUp() override { temp_ = tb::NewTempFolder(L"pictara-background-"); }
  void TearDown() override { tb::RemoveTree(temp_); }
  std::wstring temp_;
};

TEST_F(ViewerBackgroundTest, TAndCtrlBToggleTheChessboardAndWriteTheSettingsAtOnce) {
  tb::PluginCopy copy(IniWithConverter());
  {
    tb::Plugin plugin(copy.PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
    tb::MessageBoxWatcher boxes;
    tb::ShownViewer shown(plugin, kDrawing);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    Strip off = TransparentStrip(viewer);
    ASSERT_TRUE(off.found);
    // The settings from IniWithConverter start without the chessboard.
    EXPECT_EQ(off.Count(kWhite), static_cast<int>(off.pixels.size())) << "white under the drawing";

    PressKey(viewer, 'T');
    // Read straight after the key press, with no waiting, so the file must already be written.
    EXPECT_NE(ReadText(copy.Folder() + L"Pictara.ini").find("BackgroundImage=1"), std::string::npos);
    Strip on = TransparentStrip(viewer);
    ASSERT_TRUE(on.found);
    EXPECT_GT(on.Count(kGrey), 0) << "grey squares";
    EXPECT_GT(on.Count(kWhite), 0) << "white squares";
    // Every sampled pixel is a square's colour: nothing of the drawing shows through.
    EXPECT_EQ(on.Count(kGrey) + on.Count(kWhite), static_cast<int>(on.pixels.size()));

    PressKey(viewer, 'B', {VK_CONTROL});
    EXPECT_NE(ReadText(copy.Folder() + L"Pictara.ini").find("BackgroundImage=0"), std::string::npos);
    EXPECT_EQ(TransparentStrip(viewer).Count(kGrey), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(ViewerBackgroundTest, ChessboardFromTheStartInLightAndDark) {
  tb::PluginCopy copy(IniWithConverter("BackgroundImage=1\r\n"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  // Each flag value shows the viewer anew; the chessboard must appear with both.
  for (int flags : {0, 128}) {
    SCOPED_TRACE(flags);
    tb::ShownViewer shown(plugin, kDrawing, flags);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    const Strip strip = TransparentStrip(viewer);
    ASSERT_TRUE(strip.found);
    EXPECT_GT(strip.Count(kGrey), 0);
    EXPECT_EQ(strip.Count(kGrey) + strip.Count(kWhite), static_cast<int>(strip.pixels.size()));
  }
}

TEST_F(ViewerBackgroundTest, ABackgroundPngBesideThePluginIsTiledABrokenOneGivesNoTileAndNoMessage) {
  // A 4 x 4 green tile, written through the system's own PNG encoder.
  tb::Screenshot green;
  green.width = green.height = 4;
  green.pixels.assign(16, tb::Rgb(0, 0xFF, 0));
  struct Case {
    const char* name;
    bool valid;
  } const kCases[] = {{"green tile", true}, {"not a PNG", false}, {"huge claim", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh plug-in copy, so only this case's Background.png lies beside it.
    tb::PluginCopy copy(IniWithConverter("BackgroundImage=1\r\n"));
    if (c.valid) {
      ASSERT_TRUE(tb::SavePng(green, copy.Folder() + L"Background.png"));
    } else if (std::string(c.name) == "not a PNG") {
      copy.WriteFile(L"Background.png", "this is no picture");
    } else {
      ASSERT_TRUE(tb::SavePng(green, temp_ + L"g.png"));
      std::string bytes = ReadText(temp_ + L"g.png");
      // Bytes 16..23 must exist before the header's size fields are overwritten.
      ASSERT_GT(bytes.size(), 24u);
      // Writes 100000 (0x000186A0) big-endian into width (bytes 16..19) and height (20..23): i = 0
      // gives 0x00, 1 gives 0x01, 2 gives 0x86, 3 gives 0xA0.
      for (int i = 0; i < 4; ++i) bytes[16 + i] = bytes[20 + i] = static_cast<char>(100000u >> (24 - 8 * i));
      copy.WriteFile(L"Background.png", bytes);
    }
    tb::Plugin plugin(copy.PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
    tb::MessageBoxWatcher boxes;
    tb::ShownViewer shown(plugin, kDrawing);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    const Strip strip = TransparentStrip(viewer);
    ASSERT_TRUE(strip.found);
    if (c.valid) {
      // A valid tile fully replaces the chessboard under the strip.
      EXPECT_EQ(strip.Count(tb::Rgb(0, 0xFF, 0)), static_cast<int>(strip.pixels.size()));
    } else {
      // A broken file gives neither tile nor chessboard.
      EXPECT_EQ(strip.Count(kWhite), static_cast<int>(strip.pixels.size())) << "no tile: the colour under it";
    }
    // A broken Background.png raises no message box.
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

}  // namespace

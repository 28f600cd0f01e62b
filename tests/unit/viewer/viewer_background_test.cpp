// The viewer's background and colour commands, and the menu commands that open dialogs or the
// clipboard, against a fake window side with the real converter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fake_view.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "settings/settings.h"
#include "viewer/convert_file.h"
#include "viewer/fm_svg.h"
#include "viewer/popup_menu.h"

namespace pictara {
namespace {

namespace fs = std::filesystem;
using test::FakeEnvironment;
using test::FakeViewLog;
using test::ViewOf;

// This is the drawing every viewer in this fixture opens. The copy test confirms it renders at 100
// x 50.
const std::string kDrawing = std::string(PICTARA_FIXTURES) + "/viewer/half_transparent100x50.svg";

// Returns the encoded bytes of a blank 8-bit RGB PNG of the given size. These are written as a
// user tile so the decoded width shows whether the file was used.
std::string TinyPng(int32_t w, int32_t h) {
  PngImage png;
  png.Allocate(w, h, PngColorType::Rgb, 8);
  return *EncodePng(png);
}

// Settings() is a shared object, so SetUp and TearDown both reset it to defaults to keep one
// test's colours and flags out of the next. Each test also gets a temporary folder for tiles, INI
// files and conversion output.
class ViewerBackground : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings() = TSettings{};
    // The process id keeps concurrent test runs apart. The trailing slash lets file names be
    // appended by plain concatenation.
    dir_ = (fs::temp_directory_path() / ("pictara-background-" + std::to_string(getpid()))).string() + "/";
    fs::create_directories(dir_);
  }
  void TearDown() override {
    Settings() = TSettings{};
    fs::remove_all(dir_);
  }

  // Opens a parented viewer on the fake window side, with events recorded in log. A non-empty
  // pluginFolder replaces the folder where a user Background.png is looked for. A handle of 0
  // after creation marks a failed open.
  std::unique_ptr<TfmSVG> Open(bool dark = false, const std::string& pluginFolder = "") {
    TViewerEnvironment env = FakeEnvironment(log);
    if (!pluginFolder.empty()) env.PluginFolder = pluginFolder;
    uintptr_t handle = 0;
    auto form = TfmSVG::CreateParented(env, kDrawing, handle, dark);
    EXPECT_NE(handle, 0u);
    return form;
  }
  static test::FakeImageBox& Box(TfmSVG& form) { return ViewOf(form).imageBox; }
  static test::FakeDialogs& Dialogs(TfmSVG& form) { return ViewOf(form).dialogs; }

  // This log collects saved colour settings, resource requests, error boxes and the image box's
  // state at creation, and it outlives the form.
  FakeViewLog log;
  std::string dir_;
};

// The first dialog is cancelled, which must leave the default 0x00FFFFFF unsaved. The second
// dialog is accepted and must start from the current colour. Here the custom colours list the
// light and dark backgrounds in slots C and D, whereas the image background dialog lists them in A
// and B.
TEST_F(ViewerBackground, BackgroundColourChangesTheBoxAndAFollowingImageBackgroundAndSaves) {
  auto form = Open();
  test::FakeDialogs& dialogs = Dialogs(*form);
  dialogs.colorAnswer = std::nullopt;
  form->MenuCommand(mcBackgroundColor);
  EXPECT_TRUE(log.colorSaves.empty()) << "cancel changes nothing";
  EXPECT_EQ(Settings().BackgroundColor, 0x00FFFFFFu);

  dialogs.colorAnswer = 0x00112233;
  form->MenuCommand(mcBackgroundColor);
  ASSERT_EQ(dialogs.colorDialogs.size(), 2u);
  EXPECT_EQ(dialogs.colorDialogs[1].color, 0x00FFFFFFu);
  EXPECT_EQ(dialogs.colorDialogs[1].customColors,
            (std::vector<std::string>{"ColorA=20000000", "ColorB=20000000", "ColorC=00FFFFFF", "ColorD=00202020"}));
  EXPECT_EQ(Settings().BackgroundColor, 0x00112233u);
  EXPECT_EQ(Box(*form).color, 0x00112233u);
  // The image background defaults to FollowBackgroundColor, so changing the box colour also
  // changes the colour behind the picture.
  EXPECT_EQ(Box(*form).resampleBackColor, 0x00112233u) << "the image background follows";
  ASSERT_EQ(log.colorSaves.size(), 1u);
  EXPECT_EQ(log.colorSaves[0].BackgroundColor, 0x00112233u);
}

// With the dark appearance the box starts at the dark default 0x00202020, and both dialogs write
// only the *Dark fields. The image background dialog opens at 0x00000080, the resolved colour the
// image background was following.
TEST_F(ViewerBackground, DarkAppearanceChangesOnlyTheDarkValues) {
  auto form = Open(true);
  EXPECT_EQ(log.imageBox->Color, 0x00202020u);
  EXPECT_EQ(Box(*form).resampleBackColor, 0x00202020u);
  Dialogs(*form).colorAnswer = 0x00000080;
  form->mnBackgroundColorClick();
  Dialogs(*form).colorAnswer = 0x00008000;
  form->mnImageBackgroundColorClick();
  EXPECT_EQ(Dialogs(*form).colorDialogs[1].color, 0x00000080u) << "starts at the resolved colour";
  EXPECT_EQ(Settings().BackgroundColorDark, 0x00000080u);
  EXPECT_EQ(Settings().ImageBackgroundColorDark, 0x00008000u);
  EXPECT_EQ(Settings().BackgroundColor, 0x00FFFFFFu);
  EXPECT_EQ(Settings().ImageBackgroundColor, FollowBackgroundColor);
  EXPECT_EQ(Box(*form).color, 0x00000080u);
  EXPECT_EQ(Box(*form).resampleBackColor, 0x00008000u);
}

// Here SaveColorSettings also writes a real INI file, so the saved text can be checked as well as
// the snapshots.
TEST_F(ViewerBackground, ImageBackgroundColourTurnsTheChessboardOffAndSavesTwice) {
  const std::string ini = dir_ + "Pictara.ini";
  TViewerEnvironment env = FakeEnvironment(log);
  // Each save is logged and written, so log.colorSaves counts every save the command makes.
  env.SaveColorSettings = [this, ini] {
    log.colorSaves.push_back(Settings());
    SaveColorSettings(Settings(), ini);
  };
  Settings().BackgroundImage = true;
  uintptr_t handle = 0;
  auto form = TfmSVG::CreateParented(env, kDrawing, handle, false);
  ASSERT_TRUE(Box(*form).drawBackground);

  Dialogs(*form).colorAnswer = 0x00ABCDEF;
  form->MenuCommand(mcImageBackgroundColor);
  EXPECT_EQ(Dialogs(*form).colorDialogs[0].customColors,
            (std::vector<std::string>{"ColorA=00FFFFFF", "ColorB=00202020", "ColorC=20000000", "ColorD=20000000"}));
  EXPECT_FALSE(Settings().BackgroundImage);
  EXPECT_FALSE(Box(*form).drawBackground);
  EXPECT_EQ(Box(*form).resampleBackColor, 0x00ABCDEFu);
  EXPECT_EQ(Box(*form).repaints, 1);
  // Both snapshots already hold the final values: chessboard off and the new colour.
  ASSERT_EQ(log.colorSaves.size(), 2u);
  for (const TSettings& saved : log.colorSaves) {
    EXPECT_FALSE(saved.BackgroundImage);
    EXPECT_EQ(saved.ImageBackgroundColor, 0x00ABCDEFu);
  }
  const std::string text = *ReadFileBytes(ini);
  EXPECT_NE(text.find("BackgroundImage=0"), std::string::npos) << text;
  EXPECT_NE(text.find("ImageBackgroundColor=$00ABCDEF"), std::string::npos) << text;

  // With the chessboard already off it stays off (and is not switched on on the way).
  Dialogs(*form).colorAnswer = 0x00000001;
  // Another accepted pick adds two more saves, for four in total. A cancelled dialog then adds
  // none, and the tile from creation is not loaded again.
  form->mnImageBackgroundColorClick();
  EXPECT_FALSE(Settings().BackgroundImage);
  EXPECT_FALSE(Box(*form).drawBackground);
  EXPECT_EQ(Box(*form).tileLoads, 1) << "loaded at creation only";
  Dialogs(*form).colorAnswer = std::nullopt;
  form->mnImageBackgroundColorClick();
  EXPECT_EQ(log.colorSaves.size(), 4u) << "cancel saves nothing";
}

// Both T and Ctrl+B toggle the chessboard. Each press saves at once and keeps popup item 6's check
// mark in step. The built-in tile resource is requested only the first time the chessboard is
// turned on.
TEST_F(ViewerBackground, KeysToggleTheChessboardAndTheTileIsLoadedOnce) {
  auto form = Open();
  EXPECT_FALSE(log.imageBox->DrawBackground);
  EXPECT_TRUE(log.resourceRequests.empty()) << "no tile until it is wanted";
  struct Step {
    uint16_t key;
    ShiftState shift;
    bool on;
  } const kSteps[] = {{'T', ssNone, true}, {'T', ssNone, false}, {'B', ssCtrl, true}, {'B', ssCtrl, false}, {'T', ssNone, true}};
  for (const Step& s : kSteps) {
    uint16_t key = s.key;
    form->FormKeyDown(key, s.shift);
    // FormKeyDown takes the key by reference and sets it to 0 when it handles the key, so the key
    // does not travel further.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(Settings().BackgroundImage, s.on);
    EXPECT_EQ(Box(*form).drawBackground, s.on);
    EXPECT_TRUE(Box(*form).resample);
    EXPECT_EQ(log.colorSaves.back().BackgroundImage, s.on) << "saved at once";
    EXPECT_EQ(form->PopupMenuItems(false)[6].Checked, s.on);
  }
  EXPECT_EQ(log.colorSaves.size(), 5u) << "one save per key";
  EXPECT_EQ(log.resourceRequests, std::vector<std::string>{"CHESSBACKGROUND"});
  EXPECT_EQ(Box(*form).tileLoads, 1);
  const PngImage* tile = Box(*form).tile.Png();
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->width, 1568);
  EXPECT_EQ(tile->height, 896);
}

// When BackgroundImage is already set, the tile is loaded while the form is created. Turning the
// chessboard off and on again reuses that tile.
TEST_F(ViewerBackground, ChessboardOnAtCreationLoadsTheTileThen) {
  Settings().BackgroundImage = true;
  auto form = Open();
  EXPECT_TRUE(log.imageBox->DrawBackground);
  EXPECT_TRUE(log.imageBox->Resample);
  EXPECT_EQ(Box(*form).tileLoads, 1);
  form->mnBackgroundImageClick();
  form->mnBackgroundImageClick();
  EXPECT_EQ(Box(*form).tileLoads, 1) << "off and on again does not reload";
  EXPECT_EQ(log.resourceRequests.size(), 1u);
}

// A Background.png in the plugin folder is used in place of the built-in resource, even when it is
// bad. A file that cannot be decoded leaves a tile of width 0, and no error box is shown.
TEST_F(ViewerBackground, UserTileBesideThePluginOrNoneWithoutAMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t tileWidth;  // 0: no tile
  } const kCases[] = {
      {"valid", TinyPng(3, 2), 3},
      {"1 x 1", TinyPng(1, 1), 1},
      {"not a PNG", "this is text, not a picture", 0},
      {"truncated", TinyPng(3, 2).substr(0, 40), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(dir_ + "Background.png", c.bytes));
    // The fixture resets only in SetUp, so each row clears the log and settings itself before
    // opening its own form.
    log = FakeViewLog{};
    Settings() = TSettings{};
    auto form = Open(false, dir_);
    form->mnBackgroundImageClick();
    EXPECT_TRUE(Box(*form).drawBackground);
    EXPECT_TRUE(log.resourceRequests.empty()) << "the user's file wins, even a bad one";
    EXPECT_EQ(Box(*form).tile.Width(), c.tileWidth);
    EXPECT_TRUE(log.errorBoxes.empty());
  }
}

// In a PNG the header's width and height are big-endian 32-bit values at byte offsets 16 and 20.
// Both are overwritten with 100000, writing the most significant byte first (shift 24 when i is
// 0). The chessboard stays on, but no tile is decoded.
TEST_F(ViewerBackground, AHugeClaimedTileIsNotDecoded) {
  std::string bytes = TinyPng(2, 2);
  for (int i = 0; i < 4; ++i) {
    bytes[16 + i] = static_cast<char>(100000u >> (24 - 8 * i));
    bytes[20 + i] = static_cast<char>(100000u >> (24 - 8 * i));
  }
  ASSERT_TRUE(WriteFileBytes(dir_ + "Background.png", bytes));
  auto form = Open(false, dir_);
  form->mnBackgroundImageClick();
  EXPECT_TRUE(Box(*form).drawBackground);
  EXPECT_EQ(Box(*form).tileLoads, 0);
}

// Copy places both a 100 x 50 bitmap and PNG bytes on the clipboard and leaves the cursor not
// busy. Source opens a window for the opened file.
TEST_F(ViewerBackground, CopySourceAndConvertReachTheirPorts) {
  auto form = Open();
  form->MenuCommand(mcCopyToClipboard);
  const test::FakeClipboard& clipboard = ViewOf(*form).clipboard;
  ASSERT_TRUE(clipboard.bitmap);
  EXPECT_EQ(clipboard.bitmap->width, 100);
  EXPECT_EQ(clipboard.bitmap->height, 50);
  EXPECT_FALSE(clipboard.pngBytes.empty());
  EXPECT_FALSE(ViewOf(*form).cursor.busy);

  form->MenuCommand(mcSource);
  EXPECT_EQ(Dialogs(*form).sourceWindows, std::vector<std::string>{form->OpenedFileName});
}

// Convert File shows a save dialog and then a size dialog, and cancelling either one writes
// nothing. The save dialog proposes the drawing's name with a .png extension in the drawing's
// folder. The size combo lists the picture's own size first and the screen size second.
TEST_F(ViewerBackground, ConvertFileThroughBothDialogs) {
  auto form = Open();
  test::FakeDialogs& dialogs = Dialogs(*form);
  // Cancel in the save dialog: no size dialog.
  form->MenuCommand(mcConvertFile);
  ASSERT_EQ(dialogs.saveDialogs.size(), 1u);
  EXPECT_EQ(dialogs.saveDialogs[0].FileName, "half_transparent100x50.png");
  EXPECT_EQ(dialogs.saveDialogs[0].InitialDir, std::string(PICTARA_FIXTURES) + "/viewer/");
  EXPECT_TRUE(dialogs.sizeDialogs.empty());

  // Cancel in the size dialog: nothing written.
  const std::string target = dir_ + "out.png";
  dialogs.saveAnswer = target;
  form->MenuCommand(mcConvertFile);
  ASSERT_EQ(dialogs.sizeDialogs.size(), 1u);
  EXPECT_EQ(dialogs.sizeDialogs[0].comboSizes()[0], "100 x 50");
  EXPECT_EQ(dialogs.sizeDialogs[0].comboSizes()[1], "1920 x 1080");
  EXPECT_FALSE(PathExists(target));

  // Index 10 picks 3840 x 2160, but the output keeps the drawing's 2:1 shape. Scaled to width
  // 3840, the 100 x 50 drawing becomes 3840 x 1920.
  dialogs.sizeAnswer = [](TfmSize& d) {
    d.comboSizesChange(10);  // "3840 x 2160"
    return true;
  };
  form->MenuCommand(mcConvertFile);
  EXPECT_FALSE(ViewOf(*form).cursor.busy);
  const auto png = DecodePngFile(target);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 3840);
  EXPECT_EQ(png->height, 1920);
  EXPECT_EQ(form->ImageBox()->GetPicture().Width(), 100) << "the picture shown stays as it was";

  // When ImageMagick is the renderer, the dialog offers BMP as the filter and extension.
  Settings().UseImageMagick = true;
  dialogs.saveAnswer = std::nullopt;
  form->MenuCommand(mcConvertFile);
  EXPECT_EQ(dialogs.saveDialogs.back().Filter, "*.bmp|*.bmp");
  EXPECT_EQ(dialogs.saveDialogs.back().FileName, "half_transparent100x50.bmp");
}

TEST_F(ViewerBackground, ConvertErrorWhenTheRendererMakesNothing) {
  TViewerEnvironment env = FakeEnvironment(log);
  int conversions = 0;
  // The first conversion loads the shown picture through the real converter. The second, made by
  // Convert File, returns an empty result.
  env.Convert = [&conversions](const TConvertRequest& request) {
    // The first load works; the conversion of the command fails.
    return ++conversions == 1 ? ConvertSvg(request) : TConvertResult{};
  };
  uintptr_t handle = 0;
  auto form = TfmSVG::CreateParented(env, kDrawing, handle, false);
  Dialogs(*form).saveAnswer = dir_ + "never.png";
  Dialogs(*form).sizeAnswer = [](TfmSize&) { return true; };
  try {
    form->MenuCommand(mcConvertFile);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // The exception is passed to the form's application exception handler, which shows an error
    // box. The cursor must not stay busy, and no output file may be created.
    form->ApplicationEvents1Exception(e);
  }
  ASSERT_EQ(log.errorBoxes.size(), 1u);
  EXPECT_EQ(log.errorBoxes[0].first, "EConvertError\rConvert Error");
  EXPECT_FALSE(ViewOf(*form).cursor.busy);
  EXPECT_FALSE(PathExists(dir_ + "never.png"));
}

// A host's close that arrives while a command's dialog is open (its modal loop dispatches the
// host's messages) must not free the viewer under the dialog: the viewer counts as busy until the
// command returns, and Convert File renders nothing for a viewer on its way out.
TEST_F(ViewerBackground, ACloseDuringACommandsDialogWaitsForTheCommand) {
  // Each of these commands opens a dialog. The whileOpen hook requests a close while that dialog
  // is showing. Loading() must report busy until the command returns, and CloseDeferred() must
  // still be set afterwards. For Convert File, the count of one dialog shows that the size dialog
  // never follows a close made during the save dialog, and the target file is never written.
  const uint32_t kCommands[] = {mcBackgroundColor, mcImageBackgroundColor, mcConvertFile, mcSource};
  for (uint32_t command : kCommands) {
    SCOPED_TRACE(command);
    auto form = Open();
    test::FakeDialogs& dialogs = Dialogs(*form);
    dialogs.saveAnswer = dir_ + "closed.png";
    dialogs.sizeAnswer = [](TfmSize&) { return true; };
    int open = 0;
    dialogs.whileOpen = [&] {
      ++open;
      EXPECT_TRUE(form->Loading()) << "busy while the dialog is on the stack";
      form->DeferClose();
    };
    EXPECT_FALSE(form->Loading());
    form->MenuCommand(command);
    EXPECT_EQ(open, 1) << "no second dialog after the close";
    EXPECT_FALSE(form->Loading()) << "free to go once the command has returned";
    EXPECT_TRUE(form->CloseDeferred());
    EXPECT_FALSE(PathExists(dir_ + "closed.png"));
  }
}

}  // namespace
}  // namespace pictara

// The viewer's commands against a fake window side, with the real converter (rsvg-convert on
// PATH) and the real portable image box: loading and reloading, the fit toggle, status and caption,
// keys, mouse, menu and folder navigation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

#include "fake_view.h"
#include "platform/files.h"
#include "viewer/fit_toggle.h"
#include "viewer/fm_svg.h"
#include "viewer/popup_menu.h"

namespace pictara {
namespace {

namespace fs = std::filesystem;
using test::FakeEnvironment;
using test::FakeViewLog;
using test::FakeViewOptions;
using test::ViewOf;

// The fixture folder comes from the PICTARA_FIXTURES macro. The tests below depend on the sizes
// noted beside each drawing; for example, shapes.svg loads as a 320 x 200 picture.
const std::string kFixtures = std::string(PICTARA_FIXTURES);
const std::string kShapes = kFixtures + "/viewer/shapes.svg";          // 320 x 200
const std::string kSquare = kFixtures + "/viewer/square100.svg";       // 100 x 100
const std::string kWide = kFixtures + "/viewer/wide2000x1000.svg";     // 2000 x 1000
// A drawing the converter cannot turn into a picture. A reload of it returns false and keeps the
// old picture, and navigation drops it from the folder list.
const std::string kBroken = kFixtures + "/viewer/broken.svg";

// What a load asked of the converter, and the raster file it got back.
struct ConvertCall {
  std::string file;
  // The box the load asked for. The OriginalSize reload asks for {0, 0} together with dontEnlarge.
  Size size;
  bool dontEnlarge = false;
  // Path of the raster the converter reported. It is empty when the conversion was cancelled by
  // Esc, so tests can check that the file is gone after the load.
  std::string raster;
};

// Settings() is shared by every viewer, and the tests change it (OpenWidth, UpdateListerCaption,
// PreloadNeighbours). It is reset before and after each test so no value leaks into the next one.
class ViewerCommands : public ::testing::Test {
 protected:
  void SetUp() override { Settings() = TSettings{}; }
  void TearDown() override { Settings() = TSettings{}; }

  // The real converter; every call is noted.
  TViewerEnvironment Environment(FakeViewOptions options = {}) {
    // The fake window side writes into log. Only Convert is replaced, so every load goes through
    // the recording lambda below.
    TViewerEnvironment env = FakeEnvironment(log, options);
    env.Convert = [this](const TConvertRequest& request) {
      // std::exchange empties duringConvert before calling it. The hook therefore runs at one
      // conversion only, even if something it does leads to another conversion.
      if (duringConvert) std::exchange(duringConvert, nullptr)();
      // A cancelled conversion is recorded with an empty raster and never reaches the real
      // converter. This lets a test count it while nothing is written to disk.
      if (escapeOn && escapeOn(request.FileName)) {
        // What the responsive wait gives back when the user pressed Esc.
        calls.push_back({request.FileName, request.Box, request.DontEnlarge, ""});
        TConvertResult given;
        given.Cancelled = true;
        return given;
      }
      // The real conversion runs first and is recorded afterwards, so calls holds the raster path
      // the viewer was handed and is expected to delete.
      TConvertResult raster = ConvertSvg(request);
      calls.push_back({request.FileName, request.Box, request.DontEnlarge, raster.Output});
      return raster;
    };
    return env;
  }

  // CreateParented reports the window it made through handle. A zero handle means nothing was
  // shown, which the test reports and then continues.
  std::unique_ptr<TfmSVG> Open(const std::string& file, FakeViewOptions options = {}) {
    uintptr_t handle = 0;
    auto form = TfmSVG::CreateParented(Environment(options), file, handle, false);
    EXPECT_NE(handle, 0u) << file;
    return form;
  }

  FakeViewLog log;
  // Every conversion, in order. Tests clear it before an action to count only the conversions that
  // action caused.
  std::vector<ConvertCall> calls;
  // Runs once, at the next conversion, while the load waits for it (where messages sent to the
  // viewer are answered).
  std::function<void()> duringConvert;
  // The user presses Esc while the conversion of such a file runs.
  std::function<bool(const std::string&)> escapeOn;
};

// ---- Loading -----------------------------------------------------------------------------------

TEST_F(ViewerCommands, LoadShowsTheRasterFittedWithStatusAndCaptionAndDeletesTheRasterFile) {
  auto form = Open(kShapes);
  const Picture& picture = form->ImageBox()->GetPicture();
  EXPECT_EQ(picture.Width(), 320);
  EXPECT_EQ(picture.Height(), 200);
  EXPECT_EQ(form->FImageBPP, 8) << "an 8-bit RGBA PNG reports its bits per sample";
  EXPECT_EQ(form->ImageWidthFromFile, 320);
  EXPECT_EQ(form->OpenedFileName, kShapes);
  EXPECT_TRUE(form->ImageBox()->Box().ImageFitOnlyBig() && form->ImageBox()->Box().ImageFitToWindow());
  const std::string& status = ViewOf(*form).status;
  // rfind with position 0 is a prefix test. The status ends in a part inside "(00:...)" that
  // varies from run to run, so only the fixed beginning and the closing parenthesis are compared.
  EXPECT_EQ(status.rfind("320 x 200 x 8  (100%) / 320 x 200  -  shapes.svg   (00:", 0), 0u) << status;
  EXPECT_EQ(status.back(), ')');
  // The fake host's caption starts with no bracket, so the viewer writes its own form "(Pictara) -
  // [path]" (see CaptionRules).
  EXPECT_EQ(ViewOf(*form).lister.caption, "(Pictara) - [" + kShapes + "]");
  // One conversion for the open. Its raster path was reported, yet the file no longer exists once
  // the picture is in the image box.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].raster.empty());
  EXPECT_FALSE(FileExists(calls[0].raster));
  EXPECT_FALSE(ViewOf(*form).cursor.busy);
}

// The status is taken after the first load, so later checks can prove the aborted load never
// touched it.
TEST_F(ViewerCommands, ACloseDuringTheConverterWaitDropsTheLoadAndNestedLoadsAreRefused) {
  auto form = Open(kShapes);
  const std::string status = ViewOf(*form).status;
  duringConvert = [&] {
    EXPECT_TRUE(form->Loading());
    form->UpdateStatus();  // as a resize answered during the wait does
    EXPECT_EQ(ViewOf(*form).status, status) << "the status still tells of the picture shown";
    EXPECT_FALSE(form->GlobalLoadNextImage(kShapes)) << "a load inside the wait of another";
    form->DeferClose();  // as the host's close, arriving now, asks
  };
  // The kSquare load is dropped because a close arrived during its wait. It returns false, and the
  // picture, name and status of shapes.svg stay.
  EXPECT_FALSE(form->GlobalLoadNextImage(kSquare));
  EXPECT_FALSE(form->Loading());
  EXPECT_TRUE(form->CloseDeferred());
  ASSERT_EQ(calls.size(), 2u) << "the refused load converted nothing";
  EXPECT_FALSE(calls[1].raster.empty());
  EXPECT_FALSE(FileExists(calls[1].raster)) << "the dropped result is deleted";
  EXPECT_EQ(form->OpenedFileName, kShapes);
  EXPECT_EQ(form->ImageBox()->GetPicture().Width(), 320);
  EXPECT_EQ(ViewOf(*form).status, status);
  EXPECT_FALSE(ViewOf(*form).cursor.busy);
  // A viewer on its way out loads nothing more.
  EXPECT_FALSE(form->GlobalLoadNextImage(kSquare));
  EXPECT_EQ(calls.size(), 2u);
}

// Each case replaces the converter, so no real drawing is converted for these two creations.
TEST_F(ViewerCommands, FailedLoadChangesOnlyTheDrawingSize) {
  struct Case {
    const char* name;
    bool damagedRaster;  // the converter leaves a file that is no picture: the load raises
  } const kCases[] = {{"no raster file", false}, {"damaged raster file", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string raster;
    TViewerEnvironment env = FakeEnvironment(log);
    env.Convert = [&](const TConvertRequest&) {
      // An empty output with size 11 x 22. The viewer keeps that size as ImageWidthFromFile and
      // ImageHeightFromFile even though there is no picture.
      TConvertResult result{"", {11, 22}};
      if (!c.damagedRaster) return result;
      // A text file under a .png name, so decoding the raster throws inside CreateParented.
      raster = SystemConvertServices().TempFolder() + "svg-viewer-test-damaged.png";
      std::ofstream(raster) << "not a picture";
      result.Output = raster;
      return result;
    };
    // Preset to a nonzero value, so the no-raster case proves the viewer writes 0 into handle
    // rather than leaving it untouched.
    uintptr_t handle = 0xDEAD;
    if (c.damagedRaster) {
      EXPECT_ANY_THROW(TfmSVG::CreateParented(env, kShapes, handle, false));
      EXPECT_FALSE(FileExists(raster)) << "deleted although the load raised";
    } else {
      auto none = TfmSVG::CreateParented(env, kShapes, handle, false);
      EXPECT_EQ(handle, 0u);
      EXPECT_TRUE(none->ImageBox()->GetPicture().Empty());
      EXPECT_EQ(none->ImageWidthFromFile, 11);
      EXPECT_EQ(none->ImageHeightFromFile, 22);
      EXPECT_TRUE(none->OpenedFileName.empty());
      // With no picture the status is the bare word "Info", not the size line of a shown picture.
      EXPECT_EQ(ViewOf(*none).status, "Info");
      EXPECT_FALSE(ViewOf(*none).cursor.busy);
    }
  }
  // A reload that gives nothing keeps the picture, the file name and the status text.
  auto form = Open(kShapes);
  const std::string before = ViewOf(*form).status;
  // A failed reload returns false and changes nothing visible. Only the failed first load above,
  // with no picture yet, stores the sizes the converter gave.
  EXPECT_FALSE(form->GlobalLoadNextImage(kBroken));
  EXPECT_EQ(form->OpenedFileName, kShapes);
  EXPECT_EQ(form->ImageBox()->GetPicture().Width(), 320);
  EXPECT_EQ(ViewOf(*form).status, before);
  EXPECT_FALSE(ViewOf(*form).cursor.busy);
}

TEST_F(ViewerCommands, LongNamesReachTheConverterAndTheViewerWithThePrefix) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // 3 + 296 + 4 = 303 characters, a drive path that must gain the "\\?\" prefix.
  const std::string drive = "C:\\" + std::string(296, 'x') + ".svg";
  // "\\server\share\" is 15 characters, so this UNC path is 309 long. It must become "\\?\UNC\"
  // followed by the path without its two leading backslashes.
  const std::string unc = "\\\\server\\share\\" + std::string(290, 'y') + ".svg";
  // 3 + 248 + 4 = 255 characters, a length the viewer passes on unchanged.
  const std::string short255 = "C:\\" + std::string(248, 'z') + ".svg";
  const Case kCases[] = {
      {drive, "\\\\?\\" + drive},
      {unc, "\\\\?\\UNC\\" + unc.substr(2)},
      {short255, short255},
  };
  auto form = Open(kShapes);
  // The names do not exist here: the converter stand-in renders the real drawing instead and notes
  // the name it was given.
  std::string given;
  TViewerEnvironment env = FakeEnvironment(log);
  env.Convert = [&](const TConvertRequest& request) {
    given = request.FileName;
    TConvertRequest real = request;
    real.FileName = kShapes;
    return ConvertSvg(real);
  };
  for (const Case& c : kCases) {
    // The names are hundreds of characters long, so only their length is traced.
    SCOPED_TRACE(c.name.size());
    uintptr_t handle = 0;
    auto viewer = TfmSVG::CreateParented(env, c.name, handle, false);
    EXPECT_EQ(given, c.expected);
    EXPECT_EQ(viewer->OpenedFileName, c.expected);
  }
}

// ---- Reloading ---------------------------------------------------------------------------------

TEST_F(ViewerCommands, ReloadModesRequestTheirSizeForOneLoadOnly) {
  Settings().OpenWidth = 640;
  Settings().OpenHeight = 480;
  FakeViewOptions options;
  options.scrollBox = {700, 500};
  // ScreenSize asks for this 1920 x 1080, and DoubleScreenSize for twice it, 3840 x 2160.
  // WindowSize and FitBigOnly ask for the 700 x 500 scroll box.
  options.screen = {1920, 1080};
  struct Case {
    TReloadMode mode;
    Size size;
    bool dontEnlarge;
  } const kCases[] = {
      {TReloadMode::DefaultSize, {640, 480}, false},     {TReloadMode::OriginalSize, {0, 0}, true},
      {TReloadMode::ScreenSize, {1920, 1080}, false},    {TReloadMode::DoubleScreenSize, {3840, 2160}, false},
      {TReloadMode::WindowSize, {700, 500}, false},      {TReloadMode::FitBigOnly, {700, 500}, true},
  };
  auto form = Open(kShapes, options);
  // The viewer's own open size. Each reload must leave it at 300 x 150, so a mode's size is used
  // for that one load only.
  form->OpenWidth = 300;
  form->OpenHeight = 150;
  // FDontResizeSmall does not change the expected dontEnlarge. The mode alone decides it, and the
  // flag is the same after the reload as before.
  for (bool kept : {false, true}) {
    form->FDontResizeSmall = kept;
    for (const Case& c : kCases) {
      SCOPED_TRACE(static_cast<int>(c.mode));
      calls.clear();
      // Each click converts once, at the size and dontEnlarge of its mode.
      form->mnReloadOriginalSizeClick(c.mode);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].size, c.size);
      EXPECT_EQ(calls[0].dontEnlarge, c.dontEnlarge);
      EXPECT_EQ(form->OpenWidth, 300);
      EXPECT_EQ(form->OpenHeight, 150);
      EXPECT_EQ(form->FDontResizeSmall, kept);
    }
  }
}

TEST_F(ViewerCommands, CheckedModeDecidesLaterLoadsAndChoosingItAgainUnchecksIt) {
  FakeViewOptions options;
  options.scrollBox = {700, 500};
  auto form = Open(kShapes, options);
  form->OpenWidth = 300;
  form->OpenHeight = 150;

  calls.clear();
  // Choosing a mode reloads at once (calls[0]) and checks that mode.
  form->MenuCommand(ReloadCommand(TReloadMode::WindowSize));
  EXPECT_EQ(form->CheckedReloadMode, TReloadMode::WindowSize);
  ASSERT_TRUE(form->GlobalLoadNextImage(kSquare));
  // Choosing the checked mode again reloads at its size (calls[2]) and then unchecks it.
  form->MenuCommand(ReloadCommand(TReloadMode::WindowSize));
  EXPECT_EQ(form->CheckedReloadMode, TReloadMode::None);
  ASSERT_TRUE(form->GlobalLoadNextImage(kShapes));
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].size, (Size{700, 500})) << "the choice reloads at its size";
  EXPECT_EQ(calls[1].size, (Size{700, 500})) << "the checked mode decides the host's next file";
  EXPECT_EQ(calls[2].size, (Size{700, 500})) << "unchecking still reloads at the chosen size";
  EXPECT_EQ(calls[3].size, (Size{300, 150})) << "no mode checked: the viewer's own size";
  EXPECT_EQ(calls[3].file, kShapes);
}

// ---- Fit toggle ----------------------------------------------------------------------------------

TEST(FitToggle, Rules) {
  struct Case {
    const char* name;
    TFitOptions current;
    int32_t scale;
    Size picture;
    TFitOptions next;
  } const kCases[] = {
      {"mixed goes back to fit big only", {false, true}, 400, {100, 100}, {true, true}},
      {"mixed, other way round", {true, false}, 100, {2000, 1000}, {true, true}},
      {"small at 100: stretched", {true, true}, 100, {100, 100}, {false, true}},
      {"large at 100: fitted", {false, false}, 100, {2000, 1000}, {true, true}},
      {"as wide as the window counts as large", {false, false}, 100, {500, 100}, {true, true}},
      {"reduced large: natural size", {true, true}, 20, {2000, 1000}, {false, false}},
      {"reduced small: fitted", {false, false}, 50, {100, 100}, {true, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitToggle(c.current, c.scale, c.picture, {500, 400}), c.next);
  }
}

// The scroll box is 500 x 400, so a 100 x 100 drawing is small and a 2000 x 1000 drawing is large.
TEST_F(ViewerCommands, FitToggleStretchesSmallPicturesAndShowsLargeOnesAtNaturalSizeCentred) {
  FakeViewOptions options;
  options.scrollBox = {500, 400};
  {
    SCOPED_TRACE("100 x 100");
    auto form = Open(kSquare, options);
    imagebox::TZoomImageBox& box = form->ImageBox()->Box();
    EXPECT_EQ(box.ImageScale(), 100);
    // Stretching 100 x 100 into 500 x 400 is limited by the height: 400 / 100 = 4. The bounds
    // become 400 x 400 and the status shows (400%).
    form->mnFitImageClick();
    EXPECT_FALSE(box.ImageFitOnlyBig());
    EXPECT_TRUE(box.ImageFitToWindow());
    EXPECT_EQ(box.Image().bounds.right - box.Image().bounds.left, 400);
    EXPECT_EQ(box.Image().bounds.bottom - box.Image().bounds.top, 400);
    EXPECT_NE(ViewOf(*form).status.find("(400%)"), std::string::npos) << ViewOf(*form).status;
    // A second toggle goes back to fit-big-only, where a small picture stays at its 100 x 100,
    // i.e. (100%).
    form->mnFitImageClick();
    EXPECT_TRUE(box.ImageFitOnlyBig() && box.ImageFitToWindow());
    EXPECT_EQ(box.Image().bounds.right - box.Image().bounds.left, 100);
    EXPECT_NE(ViewOf(*form).status.find("(100%)"), std::string::npos);
  }
  {
    SCOPED_TRACE("2000 x 1000");
    auto form = Open(kWide, options);
    imagebox::TZoomImageBox& box = form->ImageBox()->Box();
    EXPECT_LT(box.ImageScale(), 100);
    // A large picture toggles to 100% with both scroll bars. Each bar sits at (range - client
    // size) / 2, which shows the middle of the drawing.
    form->mnFitImageClick();
    EXPECT_FALSE(box.ImageFitOnlyBig());
    EXPECT_FALSE(box.ImageFitToWindow());
    EXPECT_EQ(box.ImageScale(), 100);
    ASSERT_TRUE(box.HorzScrollBar().visible && box.VertScrollBar().visible);
    EXPECT_EQ(box.HorzScrollBar().position, (box.HorzScrollBar().range - box.ClientSize().width) / 2);
    EXPECT_EQ(box.VertScrollBar().position, (box.VertScrollBar().range - box.ClientSize().height) / 2);
    form->mnFitImageClick();
    EXPECT_TRUE(box.ImageFitOnlyBig() && box.ImageFitToWindow());
    EXPECT_LT(box.ImageScale(), 100);
    // A reload starts fitted again whatever the toggle chose.
    form->mnFitImageClick();
    ASSERT_TRUE(form->GlobalLoadNextImage(kWide));
    EXPECT_TRUE(box.ImageFitOnlyBig() && box.ImageFitToWindow());
  }
}

TEST_F(ViewerCommands, FitToggleWithoutAPictureDoesNothing) {
  auto form = Open(kShapes);
  // Emptying the picture leaves the fit flags as the load set them. The toggle must then change
  // nothing, and the status becomes empty.
  form->ImageBox()->SetPicture(Picture{});
  form->mnFitImageClick();
  EXPECT_TRUE(form->ImageBox()->Box().ImageFitOnlyBig());
  form->UpdateStatus();
  EXPECT_EQ(ViewOf(*form).status, "") << "no picture, no status";
}

// ---- Keys, mouse, menu ------------------------------------------------------------------------------

TEST_F(ViewerCommands, KeysPostToTheListerRunCommandsOrPassOn) {
  FakeViewOptions options;
  options.scrollBox = {500, 400};
  struct Case {
    const char* name;
    uint16_t key;
    ShiftState shift;
    std::vector<uint32_t> posted;
    bool consumed;
  } const kCases[] = {
      {"Esc", 0x1B, ssNone, {0x1B}, true},
      {"Shift+Esc", 0x1B, ssShift, {}, false},
      {"digit 1", '1', ssNone, {'1'}, true},
      {"digit 0", '0', ssNone, {'0'}, true},
      {"Ctrl+digit", '1', ssCtrl, {}, false},
      {"keypad 5", 0x65, ssNone, {}, false},
      {"Alt+X", 'X', ssAlt, {0x1B}, false},
      {"T: background image", 'T', ssNone, {}, true},
      {"Ctrl+B", 'B', ssCtrl, {}, true},
      {"Ctrl+B with the left button", 'B', ssCtrl | ssLeft, {}, false},
      {"arrow", 0x27, ssNone, {}, false},
  };
  auto form = Open(kSquare, options);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ViewOf(*form).lister.postedKeys.clear();
    uint16_t key = c.key;
    form->FormKeyDown(key, c.shift);
    EXPECT_EQ(ViewOf(*form).lister.postedKeys, c.posted);
    EXPECT_EQ(key == 0, c.consumed);
  }
  // The only conversion is the open's: none of these keys reloads or steps to another file.
  EXPECT_EQ(calls.size(), 1u) << "none of them loaded anything";
}

TEST_F(ViewerCommands, KeypadPlusAndMinusZoomAndTheStatusFollows) {
  FakeViewOptions options;
  options.scrollBox = {500, 400};
  auto form = Open(kSquare, options);
  // Keypad plus zooms in, turns fit-to-window off, and is left unconsumed for the image box. The
  // status shows the new percentage.
  uint16_t key = 0x6B;  // keypad +
  form->FormKeyDown(key, ssNone);
  EXPECT_EQ(key, 0x6B) << "not consumed: the image box sees it too";
  const int32_t zoomed = form->ImageBox()->Box().ImageScale();
  EXPECT_GT(zoomed, 100);
  EXPECT_FALSE(form->ImageBox()->Box().ImageFitToWindow());
  EXPECT_NE(ViewOf(*form).status.find("(" + std::to_string(zoomed) + "%)"), std::string::npos);
  // Keypad minus from the zoomed scale comes back to exactly 100%.
  key = 0x6D;
  form->FormKeyDown(key, ssNone);
  EXPECT_EQ(form->ImageBox()->Box().ImageScale(), 100);
  EXPECT_NE(ViewOf(*form).status.find("(100%)"), std::string::npos);
  // F toggles the fit, E, S, W and B reload and check their mode.
  key = 'F';
  form->FormKeyDown(key, ssNone);
  EXPECT_TRUE(form->ImageBox()->Box().ImageFitOnlyBig() && form->ImageBox()->Box().ImageFitToWindow());
  struct Case {
    uint16_t key;
    TReloadMode mode;
  } const kReloads[] = {{'E', TReloadMode::OriginalSize}, {'S', TReloadMode::ScreenSize},
                        {'W', TReloadMode::WindowSize}, {'B', TReloadMode::FitBigOnly}};
  // Each reload key converts once, consumes the key and leaves its mode checked.
  for (const Case& c : kReloads) {
    SCOPED_TRACE(static_cast<char>(c.key));
    calls.clear();
    key = c.key;
    form->FormKeyDown(key, ssNone);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(form->CheckedReloadMode, c.mode);
  }
}

TEST_F(ViewerCommands, MiddleButtonTogglesAStandAloneListerAndCloseAsksTheHost) {
  auto form = Open(kShapes);
  test::FakeLister& lister = ViewOf(*form).lister;
  imagebox::TZoomImageBox& box = form->ImageBox()->Box();
  lister.showCmd = 3;
  box.BoxMouseDown(MouseButton::Middle, ssMiddle, {1, 1});
  lister.showCmd = 1;
  box.BoxMouseDown(MouseButton::Middle, ssMiddle, {1, 1});
  box.BoxMouseDown(MouseButton::Left, ssLeft, {1, 1});
  lister.topLevel = false;
  box.BoxMouseDown(MouseButton::Middle, ssMiddle, {1, 1});
  EXPECT_EQ(lister.showChanges, (std::vector<TListerShowChange>{TListerShowChange::Restore, TListerShowChange::Maximize}));

  // Close does not close the window itself; it posts Esc to the lister.
  form->MenuCommand(mcClose);
  EXPECT_EQ(lister.postedKeys, std::vector<uint32_t>{0x1B});
}

TEST(PopupMenu, ItemsInOrderWithShortcutsChecksAndState) {
  auto captions = [](const std::vector<TMenuItem>& items) {
    std::vector<std::string> out;
    // Separators become "-", and a shortcut is appended after "|", e.g. "Toggle Fit Image|F".
    for (const TMenuItem& i : items) out.push_back(i.Separator ? "-" : i.Caption + (i.Shortcut.empty() ? "" : "|" + i.Shortcut));
    return out;
  };
  const auto menu = PopupMenuItems({true, false}, TReloadMode::None, false);
  EXPECT_EQ(captions(menu),
            (std::vector<std::string>{"Copy to Clipboard", "Convert File...", "-", "Reload Image", "Toggle Fit Image|F",
                                      "Background Color...", "Background Image|Ctrl+B", "Image Background Color...",
                                      "Source...", "-", "Close"}));
  // Item 3, "Reload Image", carries the submenu of reload modes with their key shortcuts.
  EXPECT_EQ(captions(menu[3].Items), (std::vector<std::string>{"Default Size", "Original Size|E", "Screen Size|S",
                                                               "Window Size|W", "Fit Big|B"}));
  // Every entry has its own command; only "Background Image" carries a check mark, and only
  // while the setting is on.
  std::vector<uint32_t> commands;
  for (const TMenuItem& item : menu) {
    if (item.Separator) continue;
    commands.push_back(item.Command);
    EXPECT_FALSE(item.Checked) << item.Caption;
    EXPECT_FALSE(item.Radio) << item.Caption;
  }
  EXPECT_EQ(commands, (std::vector<uint32_t>{mcCopyToClipboard, mcConvertFile, mcReloadImage, mcFitImage,
                                             mcBackgroundColor, mcBackgroundImage, mcImageBackgroundColor, mcSource,
                                             mcClose}));
  // With the second flag on, "Background Image" is checked.
  EXPECT_TRUE(PopupMenuItems({true, true}, TReloadMode::None, false)[6].Checked);
  struct Case {
    const char* name;
    bool defaultEnabled;
    TReloadMode checked;
    bool shift;
    bool doubleShown;
  } const kCases[] = {
      {"plain", true, TReloadMode::None, false, false},
      {"shift", false, TReloadMode::WindowSize, true, true},
      {"double checked", true, TReloadMode::DoubleScreenSize, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // "Screen Double Size" appears, as a sixth item at index 3 after "Screen Size", when Shift is
    // held or when that mode is the checked one.
    const auto items = ReloadSubmenuItems({c.defaultEnabled, false}, c.checked, c.shift);
    ASSERT_EQ(items.size(), c.doubleShown ? 6u : 5u);
    EXPECT_EQ(items[0].Enabled, c.defaultEnabled);
    for (const TMenuItem& item : items) {
      EXPECT_TRUE(item.Radio);
      // Every submenu item is a radio item, checked exactly when its command maps to the checked
      // mode. With None checked, no item is checked.
      EXPECT_EQ(item.Checked, ReloadModeOfCommand(item.Command) == c.checked) << item.Caption;
      if (item.Caption != "Default Size") EXPECT_TRUE(item.Enabled);
    }
    if (c.doubleShown) EXPECT_EQ(items[3].Caption, "Screen Double Size");
  }
}

// ---- Status and caption ----------------------------------------------------------------------------

TEST_F(ViewerCommands, CaptionRules) {
  struct Case {
    const char* name;
    bool topLevel;
    bool update;
    std::optional<std::string> before;
    std::optional<std::string> after;  // nullopt: never set
  } const kCases[] = {
      {"host caption", true, true, "Lister - [C:\\x\\old.svg]", "Lister - [" + kShapes + "]"},
      {"no bracket", true, true, "Something", "(Pictara) - [" + kShapes + "]"},
      {"embedded", false, true, "Lister - [C:\\x\\old.svg]", std::nullopt},
      {"switched off", true, false, "Lister - [C:\\x\\old.svg]", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings().UpdateListerCaption = c.update;
    // A new viewer per case, so the setting read at open and the fake lister's counters start
    // fresh.
    auto form = Open(kShapes);
    test::FakeLister& lister = ViewOf(*form).lister;
    lister.topLevel = c.topLevel;
    lister.caption = c.before;
    lister.captionSets = 0;
    form->UpdateStatus();
    EXPECT_EQ(lister.caption, c.after ? c.after : c.before);
    EXPECT_EQ(lister.captionSets, c.after ? 1 : 0);
    // A second status update with the same text must not set the caption again; captionSets stays
    // at 1 or 0.
    form->UpdateStatus();
    EXPECT_EQ(lister.captionSets, c.after ? 1 : 0) << "an unchanged caption is not set again";
  }
}

// ---- Navigation -------------------------------------------------------------------------------------

class Navigation : public ViewerCommands {
 protected:
  void SetUp() override {
    ViewerCommands::SetUp();
    // The folder name carries the process id, so concurrent runs get separate folders. Leftovers
    // from an earlier run are removed first.
    folder = fs::temp_directory_path() / ("pictara-nav-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    ViewerCommands::TearDown();
  }
  // copy_file fails if the name exists, so each name may be put only once per test.
  std::string Put(const std::string& name, const std::string& from) {
    fs::copy_file(from, folder / name);
    return (folder / name).string();
  }
  fs::path folder;
};

TEST_F(Navigation, StepsWrapSkipBrokenFilesAndStatusAndCaptionFollow) {
  // The folder holds a.svg, B.svg, bb.svg (broken), c.svgz and d.txt. The viewer's list keeps the
  // four drawings in the order a, B, bb, c, with d.txt left out.
  const std::string a = Put("a.svg", kShapes);
  const std::string b = Put("B.svg", kSquare);
  Put("bb.svg", kBroken);
  const std::string c = Put("c.svgz", kFixtures + "/convert/gzipped.svgz");
  Put("d.txt", kShapes);
  auto form = Open(b);
  test::FakeView& view = ViewOf(*form);

  struct Step {
    TArrowButton button;
    std::string shown;
    int index;
    int count;
  } const kSteps[] = {
      {TArrowButton::sbtNext, c, 3, 3},  // bb.svg cannot be shown: dropped, and on to c.svgz
      {TArrowButton::sbtNext, a, 1, 3},  // wraps
      {TArrowButton::sbtPrev, c, 3, 3},  // wraps back
      {TArrowButton::sbtPrev, b, 2, 3},  // bb.svg is not offered again
  };
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.shown);
    form->sbtNextClick(s.button);
    EXPECT_EQ(form->OpenedFileName, s.shown);
    // The status shows "[index/count]  -  name", and the caption repeats the position with the
    // file name and the full path in brackets.
    const std::string position = "[" + std::to_string(s.index) + "/" + std::to_string(s.count);
    EXPECT_NE(view.status.find(position + "]  -  " + ExtractFileName(s.shown)), std::string::npos) << view.status;
    EXPECT_EQ(view.lister.caption, "(Pictara) - " + position + ", " + ExtractFileName(s.shown) + ", " + s.shown + "]");
  }
  EXPECT_FALSE(view.buttonsHidden);
  EXPECT_GT(view.buttonRepaints, 0);

  // The host's next file leaves the list alone: the position shown is still the last one.
  ASSERT_TRUE(form->GlobalLoadNextImage(a));
  EXPECT_EQ(form->FileIndex, 1);
  EXPECT_NE(view.status.find("[2/3]  -  a.svg"), std::string::npos) << view.status;
}

TEST_F(Navigation, FolderWithOneDrawingHidesTheButtonsAndKeepsThePicture) {
  const std::string only = Put("only.svg", kShapes);
  Put("notes.txt", kShapes);
  auto form = Open(only);
  test::FakeView& view = ViewOf(*form);
  calls.clear();
  // Space steps forward. With a single drawing there is nowhere to go, so the buttons are hidden
  // and nothing converts.
  uint16_t key = ' ';
  form->FormKeyDown(key, ssNone);
  EXPECT_TRUE(view.buttonsHidden);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(form->OpenedFileName, only);
  EXPECT_EQ(form->ImageBox()->GetPicture().Width(), 320);
  // Without a list position the status carries no "[index/count]" part.
  EXPECT_EQ(view.status.find("["), std::string::npos) << view.status;
}

TEST_F(Navigation, NavigationLoadsAtTheCheckedModesSize) {
  const std::string a = Put("a.svg", kShapes);
  Put("b.svg", kSquare);
  FakeViewOptions options;
  options.scrollBox = {640, 400};
  auto form = Open(a, options);
  form->OpenWidth = 120;
  form->OpenHeight = 90;
  // WindowSize checked: the step asks for the 640 x 400 scroll box. With None checked, the next
  // step asks for the viewer's own 120 x 90.
  form->CheckedReloadMode = TReloadMode::WindowSize;
  calls.clear();
  form->sbtNextClick(TArrowButton::sbtNext);
  form->CheckedReloadMode = TReloadMode::None;
  form->sbtNextClick(TArrowButton::sbtNext);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].size, (Size{640, 400}));
  EXPECT_EQ(calls[1].size, (Size{120, 90}));
}

// ---- First show ---------------------------------------------------------------------------------------

TEST_F(ViewerCommands, FirstShowDecidesTouchAndAssignsTheGlyphsAtTheScreenDensity) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch);
    FakeViewOptions options;
    options.touch = touch;
    options.pixelsPerInch = 144;
    auto form = Open(kShapes, options);
    // Touch support and the glyphs are decided at the first show, not at creation. At 144 pixels
    // per inch the glyph size is 24 in both cases.
    form->FormShow();
    EXPECT_EQ(form->IsSystemTouchSupport, touch);
    EXPECT_EQ(ViewOf(*form).gesturesEnabled, touch);
    EXPECT_EQ(ViewOf(*form).glyphSize, 24);
  }
}

}  // namespace
}  // namespace pictara

namespace pictara {
namespace {

// Esc during a step means stop: it is no failure of the file, so nothing is dropped and the step
// does not go on to the next file.
TEST_F(Navigation, EscDuringAStepKeepsThePictureTheListAndThePosition) {
  const std::string a = Put("a.svg", kShapes);
  const std::string b = Put("b.svg", kSquare);
  Put("c.svg", kSquare);
  auto form = Open(a);
  test::FakeView& view = ViewOf(*form);
  struct Case {
    const char* name;
    // The second row builds the list with a next and a previous step first, so Esc is tried both
    // while the list is made and after it exists.
    bool stepFirst;  // the list exists already (an earlier step) or is made by this press
  } const kCases[] = {{"first press", false}, {"later press", true}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    if (k.stepFirst) {
      form->sbtNextClick(TArrowButton::sbtNext);
      form->sbtNextClick(TArrowButton::sbtPrev);
    }
    ASSERT_EQ(form->OpenedFileName, a);
    const auto listBefore = form->FilesList;
    const int32_t indexBefore = form->FileIndex;
    const std::string statusBefore = view.status;
    calls.clear();
    // Esc is pressed only while b.svg converts, so the one recorded conversion is b's, and the
    // step stops there instead of going on to c.svg.
    escapeOn = [&](const std::string& file) { return file == b; };
    form->sbtNextClick(TArrowButton::sbtNext);
    escapeOn = nullptr;
    ASSERT_EQ(calls.size(), 1u) << "no second conversion after Esc";
    EXPECT_EQ(calls[0].file, b);
    EXPECT_EQ(form->OpenedFileName, a);
    EXPECT_EQ(form->ImageBox()->GetPicture().Width(), 320);
    // Esc drops nothing: the list, the index, the picture and the status are as before the press.
    EXPECT_EQ(form->FilesList, listBefore);
    EXPECT_EQ(form->FileIndex, indexBefore);
    EXPECT_EQ(view.status, statusBefore);
    // The file stopped is still there for the next press.
    form->sbtNextClick(TArrowButton::sbtNext);
    EXPECT_EQ(form->OpenedFileName, b);
    form->sbtNextClick(TArrowButton::sbtPrev);
    // Resetting the list and the index makes the next row's first press build the list itself.
    form->FilesList.reset();  // the next row starts from a list made by its own press
    form->FileIndex = 0;
  }
}

// Neighbours prepared in the background with the real converter, started the way the viewer's
// timer starts them.
class Preload : public Navigation {
 protected:
  void SetUp() override {
    Navigation::SetUp();
    // Turned on after Navigation::SetUp; the fixture's TearDown restores the defaults.
    Settings().PreloadNeighbours = true;
  }
  TViewerEnvironment PreloadEnvironment() {
    TViewerEnvironment env = Environment();
    // Every background start is recorded by file name and must ask for below-normal priority. The
    // real StartConversion does the work.
    env.StartConversion = [this](const TConvertRequest& request) {
      starts.push_back(request.FileName);
      EXPECT_EQ(request.Priority, TProcessPriority::BelowNormal);
      return StartConversion(request, Settings(), SystemConvertServices());
    };
    // A controlled clock: tests move it forward by a second before a tick that may start work.
    env.Now = [this] { return now; };
    return env;
  }
  std::unique_ptr<TfmSVG> OpenPreloading(const std::string& file) {
    uintptr_t handle = 0;
    auto form = TfmSVG::CreateParented(PreloadEnvironment(), file, handle, false);
    EXPECT_NE(handle, 0u) << file;
    return form;
  }
  // The user leaves the viewer alone until both neighbours are prepared: ticks, each a look at
  // the converter, until nothing runs and nothing more is started.
  void IdleUntilPrepared(TfmSVG& form) {
    now += std::chrono::seconds(1);
    for (;;) {
      const size_t before = starts.size();
      form.BackgroundTick(UINT32_MAX);
      if (!form.BackgroundRunning() && starts.size() == before) return;
      ::usleep(1000);  // between two looks at the converter, as the timer would
    }
  }
  std::vector<std::string> starts;
  std::chrono::steady_clock::time_point now{};
};

TEST_F(Preload, IdleThenSpaceShowsThePreparedFileWithoutConvertingIt) {
  const std::string a = Put("a.svg", kShapes);
  const std::string b = Put("b.svg", kSquare);
  const std::string c = Put("c.svg", kWide);
  auto form = OpenPreloading(b);
  test::FakeView& view = ViewOf(*form);
  // Without idle time nothing starts.
  form->BackgroundTick(0);
  now += std::chrono::seconds(1);
  form->BackgroundTick(10);
  EXPECT_TRUE(starts.empty());
  IdleUntilPrepared(*form);
  // Opened on b.svg: the forward neighbour c.svg is prepared first, then the backward neighbour
  // a.svg.
  EXPECT_EQ(starts, (std::vector<std::string>{c, a})) << "forward first, then back";
  EXPECT_FALSE(form->FilesList) << "the folder list stays absent until the first step";
  calls.clear();
  uint16_t key = ' ';
  // Space steps to c.svg and shows its prepared raster. No conversion is recorded, yet c's 2000
  // pixel width is read.
  form->FormKeyDown(key, ssNone);
  EXPECT_TRUE(calls.empty()) << "shown from its preparation";
  EXPECT_EQ(form->OpenedFileName, c);
  EXPECT_EQ(form->ImageWidthFromFile, 2000);
  EXPECT_NE(view.status.find("[3/3]  -  c.svg"), std::string::npos) << view.status;
  // From c.svg forward wraps to a.svg, prepared already as b.svg's other neighbour: kept, so only
  // b.svg is prepared now.
  starts.clear();
  IdleUntilPrepared(*form);
  // From c.svg the neighbours are a.svg (forward, wrapping) and b.svg. a.svg was prepared earlier
  // and is kept, so only b.svg starts.
  EXPECT_EQ(starts, (std::vector<std::string>{b}));
}

TEST_F(Preload, AFileChangedAfterItsPreparationIsConvertedAfresh) {
  Put("a.svg", kShapes);
  const std::string b = Put("b.svg", kShapes);
  const std::string c = Put("c.svg", kShapes);
  auto form = OpenPreloading(b);
  IdleUntilPrepared(*form);
  ASSERT_EQ(starts.front(), c);
  // The same name, another drawing, copied over it with the old last-write time kept.
  const auto written = fs::last_write_time(c);
  fs::copy_file(kSquare, c, fs::copy_options::overwrite_existing);
  fs::last_write_time(c, written);
  calls.clear();
  form->sbtNextClick(TArrowButton::sbtNext);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, c);
  // The fresh conversion gives square100.svg's width of 100, not shapes.svg's 320.
  EXPECT_EQ(form->ImageWidthFromFile, 100) << "the new content";
}

TEST_F(Preload, ABrokenNeighbourFailsWithoutASecondConversion) {
  const std::string a = Put("a.svg", kShapes);
  Put("b.svg", kBroken);
  const std::string c = Put("c.svg", kSquare);
  Put("d.svg", kSquare);
  auto form = OpenPreloading(a);
  IdleUntilPrepared(*form);
  calls.clear();
  // From a.svg the neighbours are b.svg, which fails in the background, and d.svg. c.svg was never
  // prepared, so the step's single conversion is c's.
  form->sbtNextClick(TArrowButton::sbtNext);
  // b.svg failed in the background: dropped at once, and the step goes on to c.svg.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, c);
  EXPECT_EQ(form->OpenedFileName, c);
  ASSERT_TRUE(form->FilesList);
  // b.svg is dropped, leaving a, c and d, i.e. 3 of the 4 files.
  EXPECT_EQ(form->FilesList->size(), 3u);
}

TEST_F(Preload, ClosingOrReloadingLeavesNoConverterOutput) {
  const std::string a = Put("a.svg", kShapes);
  Put("b.svg", kWide);
  Put("c.svg", kWide);
  const fs::path temp = folder / "temp";
  fs::create_directories(temp);
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp ? oldTmp : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  const auto outputs = [&] { return std::distance(fs::directory_iterator(temp), fs::directory_iterator()); };
  {
    auto form = OpenPreloading(a);
    IdleUntilPrepared(*form);
    // Both neighbours of a.svg (b.svg forward, c.svg backward) are prepared, so there are two
    // rasters.
    EXPECT_EQ(outputs(), 2) << "one raster per direction";
    form->ReloadItemClick(TReloadMode::WindowSize);
    EXPECT_EQ(outputs(), 0) << "a reload at another size discards them";
    now += std::chrono::seconds(1);
    // After the reload, a tick starts a new preparation. The form is then destroyed at the closing
    // brace while that preparation is still running.
    form->BackgroundTick(UINT32_MAX);
    EXPECT_TRUE(form->BackgroundRunning());
  }
  EXPECT_EQ(outputs(), 0) << "closed while a preparation ran";
  // TMPDIR is restored to its earlier value, or removed if it had none, so later tests use the
  // usual temporary folder.
  if (oldTmp) ::setenv("TMPDIR", savedTmp.c_str(), 1);
  else ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace pictara

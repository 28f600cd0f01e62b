/*
 * Tests the viewer form TfmSVG without a real window, through fake views that write to a shared
 * FakeViewLog. The tests cover building the form over a Lister, failures while building, rereading
 * settings, the open-size rules, the host's first resize, loading the next image, colours per
 * mode, focus and error boxes. Each test builds a form with CreateParented, then checks the log,
 * the form's fields and the fake view. The global Settings() object is shared by the form and the
 * tests, so the fixture resets it around every test.
 */
#include "viewer/fm_svg.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fake_view.h"
#include "viewer/error_report.h"
#include "viewer/form_layout.h"

namespace pictara {
namespace {

using test::FakeEnvironment;
using test::FakeViewLog;
using test::FakeViewOptions;
using test::ViewOf;

// Both paths sit in the fixtures folder; the second never exists, so loads of it fail.
const std::string kShownFile = std::string(PICTARA_FIXTURES) + "/viewer/shapes.svg";
const std::string kMissingFile = std::string(PICTARA_FIXTURES) + "/viewer/no-such-file.svg";

class ViewerTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps one test's settings changes from reaching the next test.
  void SetUp() override { Settings() = TSettings{}; }
  void TearDown() override { Settings() = TSettings{}; }

  std::unique_ptr<TfmSVG> Create(const std::string& file, bool dark, FakeViewOptions options = {},
                                 int* rereads = nullptr) {
    // A nonzero value that is neither outcome, so a test can see CreateParented overwrite it:
    // 0x1234 from the fake view on success, 0 on failure.
    handle = 0xDEAD;
    return TfmSVG::CreateParented(FakeEnvironment(log, options, rereads), file, handle, dark);
  }

  // The log outlives the forms, so a test can read it after the form is destroyed; cases clear it
  // with log = {}.
  FakeViewLog log;
  uintptr_t handle = 0;
};

TEST_F(ViewerTest, CreationBuildsTheFormOverTheListerAndHandsOutItsWindow) {
  struct Case {
    bool dark;
    TBottomBarLook look;
    TColor boxColor;
  } const kCases[] = {
      {false, {clBtnFace, clWindowText, false}, 0x00FFFFFF},
      {true, {0x00202020, clSilver, true}, 0x00202020},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.dark ? "dark" : "light");
    log = {};
    auto form = Create(kShownFile, c.dark);
    // 0x1234 is the default handle in FakeViewOptions, handed out by the fake view.
    EXPECT_EQ(handle, 0x1234u);
    EXPECT_EQ(form->IsDarkMode, c.dark);
    EXPECT_EQ(log.look, c.look);
    ASSERT_TRUE(log.imageBox);
    // The image box colour follows the mode: white in light mode, and in dark mode the same dark
    // grey as the bottom bar.
    EXPECT_EQ(log.imageBox->Color, c.boxColor);
    EXPECT_TRUE(log.imageBox->ImageFitOnlyBig && log.imageBox->ImageFitToWindow && log.imageBox->ImageCenter);
    // Laid out for the screen's density (120 pixels per inch here) and placed over the whole Lister.
    EXPECT_EQ(log.layout, ScaledFormLayout(120));
    EXPECT_EQ(log.bounds, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(form->OpenedFileName, kShownFile);
    EXPECT_FALSE(ViewOf(*form).cursor.busy) << "the hourglass is gone after the load";
  }
}

TEST_F(ViewerTest, FileThatCannotBeShownGivesNoHandleAndNoFileName) {
  auto form = Create(kMissingFile, false);
  // The form object is still returned when the load fails; only the handle and file name show the
  // failure, and destroying the form destroys its view.
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(form->OpenedFileName.empty());
  form.reset();
  EXPECT_TRUE(log.destroyed);
}

TEST_F(ViewerTest, FailureWhileBuildingFreesTheHalfBuiltViewerAndPassesOn) {
  FakeViewOptions options;
  options.imageBoxThrows = true;
  // The exception from CreateImageBox reaches the caller, and by then the view has already been
  // destroyed.
  EXPECT_THROW(Create(kShownFile, false, options), std::runtime_error);
  EXPECT_TRUE(log.destroyed);
}

TEST_F(ViewerTest, RereadIniReadsTheFileBeforeColoursAndLoadAreDecided) {
  Settings().RereadIni = true;
  int rereads = 0;
  auto rereadEnv = FakeEnvironment(log, {}, &rereads);
  // Settings are changed only inside the reread, so the colour and the requested size can only
  // come from a reread that ran before they were used.
  rereadEnv.RereadSettings = [&] {
    ++rereads;
    log.calls.push_back("RereadSettings");
    Settings().BackgroundColor = 0x00123456;
    Settings().OpenWidth = 640;
    Settings().OpenHeight = 480;
    Settings().DontResizeSmall = true;
  };
  auto form = TfmSVG::CreateParented(rereadEnv, kShownFile, handle, false);
  EXPECT_EQ(rereads, 1);
  EXPECT_EQ(log.calls.front(), "RereadSettings");
  EXPECT_EQ(log.imageBox->Color, 0x00123456u);
  // FakeCursor records the form's OpenWidth and OpenHeight when the hourglass goes on, which is
  // the start of the load.
  EXPECT_EQ(log.requestedSizes, (std::vector<Size>{{640, 480}}));
  // The do-not-enlarge option was taken before the file was read again.
  EXPECT_FALSE(form->FDontResizeSmall);

  // With RereadIni at its default, creating the form does not call RereadSettings.
  Settings() = TSettings{};
  log = {};
  rereads = 0;
  auto plain = Create(kShownFile, false, {}, &rereads);
  EXPECT_EQ(rereads, 0);
}

TEST_F(ViewerTest, OpenSizeMinusOneAsksForTheScrollBoxOnceAndStaysMinusOne) {
  struct Case {
    int32_t width, height;
    Size firstRequest;
    Size afterwards;
  } const kCases[] = {
      {-1, -1, {700, 450}, {-1, -1}},
      {-1, 300, {700, 450}, {-1, -1}},
      {500, -1, {700, 450}, {-1, -1}},
      {640, 480, {640, 480}, {640, 480}},
      {0, 0, {0, 0}, {0, 0}},
  };
  // A -1 in either field requests the scroll box's client size (700 x 450 here), and both fields
  // are -1 afterwards. A 0 x 0 size passes through unchanged.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Settings().OpenWidth = c.width;
    Settings().OpenHeight = c.height;
    log = {};
    FakeViewOptions options;
    options.scrollBox = {700, 450};
    auto form = Create(kShownFile, false, options);
    EXPECT_EQ(log.requestedSizes, (std::vector<Size>{c.firstRequest}));
    EXPECT_EQ((Size{form->OpenWidth, form->OpenHeight}), c.afterwards);
  }
}

TEST_F(ViewerTest, AWindowSizedFirstLoadIsRenderedAgainForTheSizeTheHostGivesOnce) {
  struct Case {
    const char* name;
    int32_t width, height;
    Size hostGives;
    std::vector<Size> requests;
  } const kCases[] = {
      {"window size, host makes it larger", -1, -1, {700, 450}, {{300, 200}, {700, 450}}},
      {"window size, host keeps the size", -1, -1, {300, 200}, {{300, 200}}},
      {"window size, host gives no area", -1, -1, {0, 0}, {{300, 200}}},
      {"fixed open size", 640, 480, {700, 450}, {{640, 480}}},
      {"drawing's own size", 0, 0, {700, 450}, {{0, 0}}},
  };
  // The first load uses the 300 x 200 scroll box. Only the first HostSized renders again, and only
  // when the host gives a different, non-empty size and the open size is -1.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings().OpenWidth = c.width;
    Settings().OpenHeight = c.height;
    log = {};
    FakeViewOptions options;
    options.scrollBox = {300, 200};
    auto form = Create(kShownFile, false, options);
    ViewOf(*form).ResizeScrollBox(c.hostGives);
    form->HostSized();
    // Later sizes are the user's resizing: the picture is not rendered again for them.
    ViewOf(*form).ResizeScrollBox({900, 900});
    form->HostSized();
    EXPECT_EQ(log.requestedSizes, c.requests);
    EXPECT_EQ((Size{form->OpenWidth, form->OpenHeight}), (Size{c.width, c.height}));
  }
  // A viewer whose first load failed has nothing to render again.
  Settings().OpenWidth = Settings().OpenHeight = -1;
  log = {};
  auto failed = Create(kMissingFile, false);
  // The failed form keeps just the one request from its failed load.
  failed->HostSized();
  EXPECT_EQ(log.requestedSizes.size(), 1u);
}

TEST_F(ViewerTest, MinusOneIsPutBackAlsoWhenTheFirstLoadFails) {
  Settings().OpenWidth = -1;
  Settings().OpenHeight = -1;
  auto form = Create(kMissingFile, false);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ((Size{form->OpenWidth, form->OpenHeight}), (Size{-1, -1}));
}

// When ApplyLayout throws, creation still succeeds and the handle is still handed out.
TEST_F(ViewerTest, LayoutIsScaledForTheScreenAndAScalingFailureIsIgnored) {
  FakeViewOptions options;
  options.pixelsPerInch = 144;
  auto form = Create(kShownFile, false, options);
  EXPECT_EQ(log.layout, ScaledFormLayout(144));

  log = {};
  options.layoutThrows = true;
  auto second = Create(kShownFile, false, options);
  EXPECT_EQ(handle, 0x1234u);
}

TEST_F(ViewerTest, FormIsPlacedOverTheListerIncludingItsScrollBarsIn64Bit) {
  FakeViewOptions options;
  options.lister = {{0, 0, 600, 400}, true, true, 17, 21};
  auto form = Create(kShownFile, false, options);
  // 600 + 17 = 617 and 400 + 21 = 421: the scroll bar sizes in the Lister geometry are added,
  // since FakeEnvironment sets Is64BitBuild.
  EXPECT_EQ(log.bounds, (Rect{0, 0, 617, 421}));
}

TEST_F(ViewerTest, NextImageFromTheHostKeepsThePreviousFileWhenItCannotBeShown) {
  auto form = Create(kShownFile, false);
  form->FDontResizeSmall = true;
  // A failed next image returns false and leaves both the file name and the do-not-enlarge option
  // as they were.
  EXPECT_FALSE(form->GlobalLoadNextImage(kMissingFile));
  EXPECT_EQ(form->OpenedFileName, kShownFile);
  EXPECT_TRUE(form->FDontResizeSmall);

  EXPECT_TRUE(form->GlobalLoadNextImage(kShownFile));
  EXPECT_TRUE(form->FDontResizeSmall) << "the option is put back after the load";
}

TEST_F(ViewerTest, NextImageRequestsTheScrollBoxWhenTheOpenSizeIsMinusOne) {
  Settings().OpenWidth = -1;
  Settings().OpenHeight = -1;
  FakeViewOptions options;
  options.scrollBox = {300, 200};
  auto form = Create(kShownFile, false, options);
  log.requestedSizes.clear();
  // The -1 size is resolved to the scroll box again for each next image, then put back to -1.
  EXPECT_TRUE(form->GlobalLoadNextImage(kShownFile));
  EXPECT_EQ(log.requestedSizes, (std::vector<Size>{{300, 200}}));
  EXPECT_EQ((Size{form->OpenWidth, form->OpenHeight}), (Size{-1, -1}));
}

TEST_F(ViewerTest, ColoursFollowTheModeAndTheFollowValue) {
  struct Case {
    const char* name;
    bool dark;
    TColor imageLight, imageDark;
    TColor background, imageBackground;
  } const kCases[] = {
      {"light, follow", false, FollowBackgroundColor, 0x00000077, 0x00FFFFFF, 0x00FFFFFF},
      {"light, own", false, 0x00000011, FollowBackgroundColor, 0x00FFFFFF, 0x00000011},
      {"dark, follow", true, 0x00000011, FollowBackgroundColor, 0x00202020, 0x00202020},
      {"dark, own", true, FollowBackgroundColor, 0x00000077, 0x00202020, 0x00000077},
  };
  // When the current mode's image colour is FollowBackgroundColor, the image background equals the
  // form background (white in light mode, 0x00202020 in dark mode). The other mode's value plays
  // no part.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Settings() = TSettings{};
    Settings().ImageBackgroundColor = c.imageLight;
    Settings().ImageBackgroundColorDark = c.imageDark;
    auto form = Create(kShownFile, c.dark);
    EXPECT_EQ(form->GetBackgroundColor(), c.background);
    EXPECT_EQ(form->GetImageBackgroundColor(), c.imageBackground);

    // The setters write only the current mode's fields in Settings().
    form->SetBackgroundColor(0x00ABCDEF);
    form->SetImageBackgroundColor(0x00FEDCBA);
    const TSettings& s = Settings();
    EXPECT_EQ(c.dark ? s.BackgroundColorDark : s.BackgroundColor, 0x00ABCDEFu);
    EXPECT_EQ(c.dark ? s.ImageBackgroundColorDark : s.ImageBackgroundColor, 0x00FEDCBAu);
    // The other mode's colours are untouched.
    EXPECT_EQ(c.dark ? s.BackgroundColor : s.BackgroundColorDark,
              c.dark ? TSettings{}.BackgroundColor : TSettings{}.BackgroundColorDark);
    EXPECT_EQ(c.dark ? s.ImageBackgroundColor : s.ImageBackgroundColorDark, c.dark ? c.imageLight : c.imageDark);
  }
}

TEST_F(ViewerTest, FocusGoesToTheImageBox) {
  auto form = Create(kShownFile, false);
  form->WMSetFocus();
  EXPECT_EQ(ViewOf(*form).imageBox.focusRequests, 1);
}

// The error box text is the exception's class name, a carriage return, then the message, with the
// caption "Pictara Error". A failed PICTARA_ASSERT is reported under the name EAssertionFailed.
TEST_F(ViewerTest, EscapedErrorIsShownOnceAsClassNameReturnAndMessage) {
  auto form = Create(kShownFile, false);
  form->ApplicationEvents1Exception(std::runtime_error("Cannot open file"));
  try {
    PICTARA_ASSERT(false, "Picture missing");
  } catch (const std::exception& e) {
    form->ApplicationEvents1Exception(e);
  }
  ASSERT_EQ(log.errorBoxes.size(), 2u);
  EXPECT_EQ(log.errorBoxes[0].first, "std::runtime_error\rCannot open file");
  EXPECT_EQ(log.errorBoxes[0].second, "Pictara Error");
  EXPECT_EQ(log.errorBoxes[1].first, "EAssertionFailed\rPicture missing ");
}

}  // namespace
}  // namespace pictara

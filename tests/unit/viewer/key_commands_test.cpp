/*
 * Checks the pure decision functions behind the viewer's input handling. These map a key and its
 * modifier state to a command, a middle click to a change of the Lister's show state, a touch
 * gesture to a file step, the settings to the popup menu's state, and a key the host offers first
 * to keep-or-leave. Each test walks a constant table of cases. SCOPED_TRACE labels each row so a
 * failure names the case it came from. No window or form is created, so every expectation depends
 * only on the arguments given.
 */
#include "viewer/key_commands.h"

#include <gtest/gtest.h>

namespace pictara {
namespace {

using C = TViewerCommand;

// The whole modifier state must match a table entry: a key mapped with no modifier gives an empty
// action once Shift, Ctrl or a mouse button is added, and Ctrl+Right does not cover
// Ctrl+Shift+Right. Zoom and the Alt+X close post or run something but leave the key unconsumed.
// Digits on the main row are posted to the Lister, but the keypad digit is not.
TEST(FormKeyDown, KeyTableWithTheModifierStateComparedAsAWhole) {
  // An expected value of {} stands for a key the form leaves alone, with no command, no posted key
  // and nothing consumed.
  struct Case {
    const char* name;
    uint32_t key;
    ShiftState shift;
    TKeyAction expected;
  } const kCases[] = {
      {"Esc", vk::kEscape, ssNone, {C::PostKeyToLister, vk::kEscape, true}},
      {"Shift+Esc is not acted on", vk::kEscape, ssShift, {}},
      {"Ctrl+Esc", vk::kEscape, ssCtrl, {}},
      {"1", '1', ssNone, {C::PostKeyToLister, '1', true}},
      {"0", '0', ssNone, {C::PostKeyToLister, '0', true}},
      {"9", '9', ssNone, {C::PostKeyToLister, '9', true}},
      {"keypad 5 is not forwarded", vk::kNumpad0 + 5, ssNone, {}},
      {"Ctrl+1", '1', ssCtrl, {}},
      {"keypad +", vk::kAdd, ssNone, {C::ZoomIn, 0, false}},
      {"keypad -", vk::kSubtract, ssNone, {C::ZoomOut, 0, false}},
      {"main keyboard + does nothing", 0xBB, ssNone, {}},
      {"main keyboard - does nothing", 0xBD, ssNone, {}},
      {"Ctrl+keypad +", vk::kAdd, ssCtrl, {}},
      {"F", 'F', ssNone, {C::FitImage, 0, true}},
      {"Shift+F", 'F', ssShift, {}},
      {"T", 'T', ssNone, {C::BackgroundImage, 0, true}},
      {"W", 'W', ssNone, {C::ReloadWindowSize, 0, true}},
      {"E", 'E', ssNone, {C::ReloadOriginalSize, 0, true}},
      {"S", 'S', ssNone, {C::ReloadScreenSize, 0, true}},
      {"B", 'B', ssNone, {C::ReloadFitBigOnly, 0, true}},
      {"Space", vk::kSpace, ssNone, {C::NextFile, 0, true}},
      {"Backspace", vk::kBack, ssNone, {C::PreviousFile, 0, true}},
      {"Space with the left mouse button held", vk::kSpace, ssLeft, {}},
      {"Ctrl+Right", vk::kRight, ssCtrl, {C::NextFile, 0, true}},
      {"Ctrl+Left", vk::kLeft, ssCtrl, {C::PreviousFile, 0, true}},
      {"Right alone reaches the image box", vk::kRight, ssNone, {}},
      {"Ctrl+Shift+Right", vk::kRight, ssCtrl | ssShift, {}},
      {"Ctrl+B", 'B', ssCtrl, {C::BackgroundImage, 0, true}},
      {"Ctrl+F", 'F', ssCtrl, {}},
      {"Alt+X closes the Lister like Esc", 'X', ssAlt, {C::PostKeyToLister, vk::kEscape, false}},
      {"X", 'X', ssNone, {}},
      {"Ctrl+Alt+X", 'X', ssCtrl | ssAlt, {}},
      {"Alt+Left reaches the image box", vk::kLeft, ssAlt, {}},
  };
  // The three fields are compared one by one, so a failing row reports which part of the action
  // differs.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TKeyAction got = FormKeyDownAction(c.key, c.shift);
    EXPECT_EQ(got.Command, c.expected.Command);
    EXPECT_EQ(got.PostKey, c.expected.PostKey);
    EXPECT_EQ(got.Consumed, c.expected.Consumed);
  }
}

// Only a top-level Lister reacts, and only to the middle button. Show state 3 (maximised)
// restores, while 1 (normal) and 2 (minimised) both maximise. An embedded viewer, or a left or
// right click, gives None.
TEST(FormMouseDown, MiddleButtonTogglesAStandAloneListerOnly) {
  struct Case {
    MouseButton button;
    bool topLevel;
    uint32_t showCmd;
    TListerShowChange expected;
  } const kCases[] = {
      {MouseButton::Middle, true, 3, TListerShowChange::Restore},   // maximised
      {MouseButton::Middle, true, 1, TListerShowChange::Maximize},  // normal
      {MouseButton::Middle, true, 2, TListerShowChange::Maximize},  // minimised
      {MouseButton::Middle, false, 3, TListerShowChange::None},     // embedded
      {MouseButton::Left, true, 1, TListerShowChange::None},
      {MouseButton::Right, true, 3, TListerShowChange::None},
  };
  for (const Case& c : kCases) {
    // The case has no name, so the trace is built from its three inputs, with the enum class cast
    // to int so it can be streamed.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.button) << " " << c.topLevel << " " << c.showCmd);
    EXPECT_EQ(FormMouseDownAction(c.button, c.topLevel, c.showCmd), c.expected);
  }
}

// A swipe steps to the next or previous file only when no scroll bar is shown. With a scroll bar
// the swipe is still reported as handled (first field true) but runs no command. Zoom and pan are
// handled the same way. An id outside the known gestures, 3 here, is not handled at all.
TEST(ImageBoxGesture, SwipesChangeTheFileOnlyWithoutScrollBars) {
  struct Case {
    int32_t id;
    bool scrollBar;
    TGestureAction expected;
  } const kCases[] = {
      {gesture::kSwipeLeft, false, {true, C::NextFile}},
      {gesture::kSwipeRight, false, {true, C::PreviousFile}},
      {gesture::kSwipeLeft, true, {true, C::None}},
      {gesture::kSwipeRight, true, {true, C::None}},
      {gesture::kZoom, false, {true, C::None}},
      {gesture::kPan, true, {true, C::None}},
      {3, false, {false, C::None}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.scrollBar);
    EXPECT_EQ(ImageBoxGestureAction(c.id, c.scrollBar), c.expected);
  }
}

// The first menu flag is true only when OpenWidth and OpenHeight are both above zero, so 640 x 0
// or -1 x -1 give false. The second flag follows BackgroundImage whatever the sizes are.
TEST(PopupMenu, DefaultSizeNeedsBothOpenSizesPositive) {
  struct Case {
    int32_t w, h;
    bool background;
    TPopupMenuState expected;
  } const kCases[] = {
      {640, 480, false, {true, false}},
      {0, 0, true, {false, true}},
      {-1, -1, false, {false, false}},
      {640, 0, false, {false, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // A fresh default TSettings per row means only the three assigned fields differ between cases.
    TSettings s;
    s.OpenWidth = c.w;
    s.OpenHeight = c.h;
    s.BackgroundImage = c.background;
    EXPECT_EQ(PopupMenuState(s), c.expected);
  }
}

}  // namespace
}  // namespace pictara

namespace pictara {
namespace {

// A host that offers its shortcuts first: the viewer keeps exactly the keys it has a command for.
TEST(KeepKeyFromHost, OwnCommandsKeptHostKeysLeft) {
  // The kept keys are those that FormKeyDownAction consumes with a command of its own. Esc, the
  // digits and Alt+X are also acted on by FormKeyDownAction, but only by posting a key to the
  // Lister, so they are left to the host here.
  struct Case {
    const char* name;
    uint32_t key;
    ShiftState shift;
    bool kept;
  } const kCases[] = {
      {"F", vk::kF, ssNone, true},           {"T", vk::kT, ssNone, true},
      {"W", vk::kW, ssNone, true},           {"E", vk::kE, ssNone, true},
      {"S", vk::kS, ssNone, true},           {"B", vk::kB, ssNone, true},
      {"Ctrl+B", vk::kB, ssCtrl, true},      {"Space", vk::kSpace, ssNone, true},
      {"Backspace", vk::kBack, ssNone, true}, {"keypad +", vk::kAdd, ssNone, true},
      {"keypad -", vk::kSubtract, ssNone, true}, {"Ctrl+Right", vk::kRight, ssCtrl, true},
      {"Ctrl+Left", vk::kLeft, ssCtrl, true},
      // The host's next and previous file, its view modes and its own Esc handling.
      {"N", 'N', ssNone, false},             {"P", 'P', ssNone, false},
      {"digit 1", '1', ssNone, false},       {"Esc", vk::kEscape, ssNone, false},
      {"Alt+X", vk::kX, ssAlt, false},       {"Shift+F", vk::kF, ssShift, false},
      {"Right", vk::kRight, ssNone, false},  {"Ctrl+A", 'A', ssCtrl, false},
  };
  // Only the key and its modifier state are passed; no settings or window state take part in the
  // decision.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeepKeyFromHost(c.key, c.shift), c.kept);
  }
}

}  // namespace
}  // namespace pictara

/*
 * Replays scripted mouse steps on one TArrowPress and checks, for each case, the pressed state
 * after every step, how many releases counted as clicks, and how many steps reported a change that
 * needs a repaint. PressAll maps each Step to the matching Down, Move, Up or CaptureLost call. The
 * press object's state carries across the steps of one case, and each case starts with a fresh
 * object.
 */
#include "viewer/arrow_press.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictara {
namespace {

// A user's mouse on one arrow button, step by step: what the button shows after each step, and
// whether the release was a click.
enum class Step { Down, MoveIn, MoveOut, UpIn, UpOut, CaptureLost };

struct Seen {
  // One character per step, so its length always equals the number of steps in the case.
  std::string pressed;  // '1' pressed, '0' not, after each step
  int clicks = 0;
  int repaints = 0;
};

Seen PressAll(const std::vector<Step>& steps) {
  TArrowPress press;
  Seen seen;
  for (Step s : steps) {
    bool changed = false;
    switch (s) {
      case Step::Down: changed = press.Down(); break;
      case Step::MoveIn: changed = press.Move(true); break;
      case Step::MoveOut: changed = press.Move(false); break;
      case Step::UpIn:
      case Step::UpOut: {
        const TArrowPress::TRelease r = press.Up(s == Step::UpIn);
        changed = r.changed;
        seen.clicks += r.click;
        break;
      }
      case Step::CaptureLost: changed = press.CaptureLost(); break;
    }
    // A step counts as a repaint only when its call reported a change. In "out and back in", Down,
    // MoveOut and MoveIn each flip the state and UpIn releases it, giving "1010" and 4 repaints.
    seen.repaints += changed;
    seen.pressed += press.Pressed() ? '1' : '0';
  }
  return seen;
}

TEST(ArrowPress, PressedWhileOverItAndAClickOnlyWhenReleasedOverIt) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::string pressed;
    int clicks, repaints;
  };
  const Case kCases[] = {
      {"click", {Step::Down, Step::UpIn}, "10", 1, 2},
      {"released outside", {Step::Down, Step::MoveOut, Step::UpOut}, "100", 0, 2},
      {"out and back in", {Step::Down, Step::MoveOut, Step::MoveIn, Step::UpIn}, "1010", 1, 4},
      {"moves while pressed do not repaint", {Step::Down, Step::MoveIn, Step::MoveIn, Step::UpIn}, "1110", 1, 2},
      {"hover without a press", {Step::MoveIn, Step::MoveOut, Step::UpIn}, "000", 0, 0},
      {"capture taken away", {Step::Down, Step::CaptureLost, Step::MoveIn, Step::UpIn}, "1000", 0, 2},
      {"double click presses again", {Step::Down, Step::UpIn, Step::Down, Step::UpIn}, "1010", 2, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Seen seen = PressAll(c.steps);
    EXPECT_EQ(seen.pressed, c.pressed);
    EXPECT_EQ(seen.clicks, c.clicks);
    EXPECT_EQ(seen.repaints, c.repaints);
  }
}

}  // namespace
}  // namespace pictara

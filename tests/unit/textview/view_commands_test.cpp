/*
 * Checks the stateless functions that turn scroll bar codes, wheel turns and keys into new scroll
 * positions or commands. ClampScroll keeps a position within a TScrollRange. ScrollBarCommand
 * moves by a row, a column, a page or to the thumb and ends, then clamps. WheelCommand returns the
 * new position together with the part of a notch not yet used, which the caller must pass back in
 * on the next call. KeyCommand maps a key code and the Ctrl state to a command, or to an empty one
 * for keys the view ignores.
 */
#include "textview/view_commands.h"

#include <gtest/gtest.h>

#include <string>

namespace pictara::textview {
namespace {

// 100 rows with 20 on a page (the top row goes up to 80); 500 pixels of sideways scroll, a text
// area 300 wide, 32 pixels per sideways line.
TScrollRange Range100() {
  TScrollRange r;
  r.rows = 100;
  r.pageRows = 20;
  r.maxScrollX = 500;
  r.pageWidth = 300;
  r.columnStep = 32;
  return r;
}

TEST(ClampScroll, KeepsThePositionWithinWhatCanBeShown) {
  struct Case {
    const char* name;
    TScrollRange range;
    TScrollPos in, out;
  };
  // With fewer rows than a page, rows minus pageRows would be negative, so the top row is held at
  // 0.
  TScrollRange shortText = Range100();
  shortText.rows = 5;  // fewer rows than a page: no vertical scrolling at all
  TScrollRange wrapped = Range100();
  wrapped.maxScrollX = 0;
  TScrollRange empty = Range100();
  empty.rows = 0;
  // Past the end clamps to 100 - 20 = 80 rows and to maxScrollX 500 sideways.
  const Case kCases[] = {
      {"inside", Range100(), {10, 40}, {10, 40}},
      {"last page", Range100(), {80, 500}, {80, 500}},
      {"past the last page", Range100(), {95, 900}, {80, 500}},
      {"negative sideways", Range100(), {0, -7}, {0, 0}},
      {"shorter than a page", shortText, {3, 0}, {0, 0}},
      {"wrapped: no sideways scroll", wrapped, {0, 64}, {0, 0}},
      {"no rows", empty, {4, 0}, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClampScroll(c.in, c.range), c.out);
  }
}

TEST(ScrollBarCommand, MovesByLinePageThumbAndEnds) {
  struct Case {
    const char* name;
    bool vertical;
    TScrollBarCode code;
    int32_t thumb;
    TScrollPos from, to;
  };
  // A page is pageRows (20) down and pageWidth (300) sideways. For example, 70 + 20 = 90 clamps to
  // 80, and 400 + 300 = 700 clamps to 500. A column is columnStep 32, so 16 - 32 clamps to 0. A
  // thumb value is used as it comes.
  const Case kCases[] = {
      {"row down", true, TScrollBarCode::LineDown, 0, {10, 64}, {11, 64}},
      {"row up at the top", true, TScrollBarCode::LineUp, 0, {0, 64}, {0, 64}},
      {"page down", true, TScrollBarCode::PageDown, 0, {10, 0}, {30, 0}},
      {"page down near the end", true, TScrollBarCode::PageDown, 0, {70, 0}, {80, 0}},
      {"page up near the top", true, TScrollBarCode::PageUp, 0, {5, 0}, {0, 0}},
      {"thumb", true, TScrollBarCode::Thumb, 42, {10, 64}, {42, 64}},
      {"top", true, TScrollBarCode::Top, 0, {50, 64}, {0, 64}},
      {"bottom", true, TScrollBarCode::Bottom, 0, {0, 64}, {80, 64}},
      {"column right", false, TScrollBarCode::LineDown, 0, {10, 0}, {10, 32}},
      {"column left at the edge", false, TScrollBarCode::LineUp, 0, {10, 16}, {10, 0}},
      {"page right", false, TScrollBarCode::PageDown, 0, {10, 100}, {10, 400}},
      {"page right past the end", false, TScrollBarCode::PageDown, 0, {10, 400}, {10, 500}},
      {"sideways thumb", false, TScrollBarCode::Thumb, 123, {10, 0}, {10, 123}},
      {"sideways bottom", false, TScrollBarCode::Bottom, 0, {10, 0}, {10, 500}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrollBarCommand(c.from, c.vertical, c.code, c.thumb, Range100()), c.to);
  }
}

TEST(WheelCommand, ThreeRowsANotchAndSmallTurnsAddUp) {
  struct Case {
    const char* name;
    TScrollPos from;
    int32_t rest, delta;
    TWheelScroll out;
  };
  // A notch is 120 units and three rows, and a negative delta scrolls down. The carried rest adds
  // to the delta: -80 - 40 = -120 is a whole notch, -180 is one notch with -60 kept, and -80 + 100
  // leaves 20.
  const Case kCases[] = {
      {"a notch down", {10, 7}, 0, -120, {{13, 7}, 0}},
      {"a notch up", {10, 7}, 0, 120, {{7, 7}, 0}},
      {"two notches at once", {10, 0}, 0, 240, {{4, 0}, 0}},
      {"a third of a notch is kept", {10, 0}, 0, -40, {{10, 0}, -40}},
      {"the third third makes a notch", {10, 0}, -80, -40, {{13, 0}, 0}},
      {"a notch and a half", {10, 0}, 0, -180, {{13, 0}, -60}},
      {"back the other way", {10, 0}, -80, 100, {{10, 0}, 20}},
      {"up at the top", {1, 0}, 0, 120, {{0, 0}, 0}},
      {"down at the end", {79, 0}, 0, -120, {{80, 0}, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WheelCommand(c.from, c.rest, c.delta, Range100()), c.out);
  }
}

TEST(WheelCommand, ManySmallTurnsScrollAsFarAsWholeNotches) {
  // A touchpad reporting a notch in twelve parts scrolls like the wheel, not at all as before.
  TScrollPos pos{40, 0};
  int32_t rest = 0;
  // Twenty-four turns of -10 add up to -240, two notches or six rows: 40 to 46, with nothing left
  // over.
  for (int i = 0; i < 24; ++i) {
    const TWheelScroll w = WheelCommand(pos, rest, -10, Range100());
    pos = w.pos;
    rest = w.rest;
  }
  EXPECT_EQ(pos, (TScrollPos{46, 0}));
  EXPECT_EQ(rest, 0);
}

TEST(KeyCommand, MapsTheKeysTheViewActsOn) {
  using Kind = TKeyCommand::Kind;
  struct Case {
    uint32_t key;
    bool ctrl;
    TKeyCommand out;
  };
  // Ctrl turns Home and End into document start and end, but arrow keys map the same with or
  // without it. A and Insert give a command only with Ctrl, and unmapped keys give the empty
  // command.
  const Case kCases[] = {
      {key::kA, true, {Kind::SelectAll}},
      {key::kA, false, {}},
      {key::kC, true, {Kind::Copy}},
      {key::kInsert, true, {Kind::Copy}},
      {key::kInsert, false, {}},
      {key::kLeft, false, {Kind::Move, TMoveKey::Left}},
      {key::kRight, true, {Kind::Move, TMoveKey::Right}},
      {key::kUp, false, {Kind::Move, TMoveKey::Up}},
      {key::kDown, false, {Kind::Move, TMoveKey::Down}},
      {key::kHome, false, {Kind::Move, TMoveKey::Home}},
      {key::kHome, true, {Kind::Move, TMoveKey::DocStart}},
      {key::kEnd, false, {Kind::Move, TMoveKey::End}},
      {key::kEnd, true, {Kind::Move, TMoveKey::DocEnd}},
      {key::kPrior, false, {Kind::Move, TMoveKey::PageUp}},
      {key::kNext, false, {Kind::Move, TMoveKey::PageDown}},
      {0x1B /* Esc: the window's business */, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("key " + std::to_string(c.key) + (c.ctrl ? " with Ctrl" : ""));
    EXPECT_EQ(KeyCommand(c.key, c.ctrl), c.out);
  }
}

}  // namespace
}  // namespace pictara::textview

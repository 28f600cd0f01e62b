/*
 * Checks two helpers of the source form with table-driven cases: ApplySourceCommand, folded over a
 * command list from a default state, and CentredInWorkArea, which places a frame size inside a
 * work rectangle; SCOPED_TRACE names each failing row.
 */
#include "source/source_form.h"

#include <gtest/gtest.h>

#include <vector>

namespace pictara {
namespace {

TEST(SourceForm, CommandsChangeOnlyWhatTheyName) {
  struct Case {
    const char* name;
    std::vector<TSourceCommand> commands;
    TSourceFormState out;
  };
  const Case kCases[] = {
      {"as opened", {}, {false, true, false}},
      {"word wrap on", {TSourceCommand::WordWrap}, {true, true, false}},
      {"word wrap on and off", {TSourceCommand::WordWrap, TSourceCommand::WordWrap}, {false, true, false}},
      {"highlight off", {TSourceCommand::Highlight}, {false, false, false}},
      {"format and info keep the state", {TSourceCommand::WordWrap, TSourceCommand::Format, TSourceCommand::Info},
       {true, true, false}},
      {"close", {TSourceCommand::Highlight, TSourceCommand::Close}, {false, false, true}},
      {"none", {TSourceCommand::None}, {false, true, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TSourceFormState state;
    // Commands fold left to right from the default state (word wrap off, highlight on, not
    // closed), so a second WordWrap toggles it back and order and count matter.
    for (TSourceCommand command : c.commands) state = ApplySourceCommand(state, command);
    EXPECT_EQ(state, c.out);
  }
}

TEST(SourceForm, OpensCentredOnTheWorkArea) {
  struct Case {
    const char* name;
    Size frame;
    Rect work;
    Rect out;
  };
  // Rects read left, top, right, bottom. For example, 1600 minus 601 leaves 999, halved down to
  // 499; a frame wider than the work area pins to its left edge while height still centres, 40 +
  // (1200 - 400) / 2 = 440.
  const Case kCases[] = {
      {"centred", {600, 400}, {0, 0, 1600, 1200}, {500, 400, 1100, 800}},
      {"work area with a taskbar at the left", {600, 400}, {100, 0, 1700, 1200}, {600, 400, 1200, 800}},
      {"odd room rounds toward the top left", {601, 401}, {0, 0, 1600, 1200}, {499, 399, 1100, 800}},
      {"wider than the work area", {2000, 400}, {0, 40, 1600, 1240}, {0, 440, 2000, 840}},
      {"taller than the work area", {600, 1500}, {0, 40, 1600, 1240}, {500, 40, 1100, 1540}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CentredInWorkArea(c.frame, c.work), c.out);
  }
}

}  // namespace
}  // namespace pictara

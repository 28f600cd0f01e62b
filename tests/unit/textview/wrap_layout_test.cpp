#include "textview/wrap_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/textview/fixtures.h"

namespace pictara::textview {
namespace {

using testing_support::FixedWidth;
using testing_support::ModelOf;

std::vector<std::string> RowTexts(TWrapLayout& layout, const TTextModel& m) {
  std::vector<std::string> out;
  TRow row;
  for (size_t r = 0; layout.RowAt(r, row); ++r) {
    out.push_back(Utf16ToUtf8(m.Line(row.line).substr(row.start, row.end - row.start)));
  }
  return out;
}

TEST(WrapLayout, BreaksAfterBlanksOrInsideLongWords) {
  struct Row {
    const char* name;
    std::string text;
    int32_t width;
    std::vector<std::string> rows;
  };
  const Row rows[] = {
      {"no wrap: one row per line", "aaaa bbbb\ncc", 0, {"aaaa bbbb", "cc"}},
      {"after the last blank that fits", "aaa bbb ccc", 65, {"aaa ", "bbb ", "ccc"}},
      {"a blank at the edge hangs in the margin", "aaa bbb", 30, {"aaa ", "bbb"}},
      {"a word longer than the row is cut", "abcdefgh", 30, {"abc", "def", "gh"}},
      {"a character wider than the row still gets a row", "WW", 15, {"W", "W"}},
      {"empty lines are rows", "a\n\nb", 50, {"a", "", "b"}},
      {"a TAB goes to the next stop", "a\tb", 85, {"a\t", "b"}},
      {"a surrogate pair is never split", "a\xF0\x9F\x98\x80" "b", 25, {"a", "\xF0\x9F\x98\x80", "b"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TTextModel m = ModelOf(r.text);
    TCharWidths widths(FixedWidth);
    TWrapLayout layout(m, widths);
    layout.Reset(r.width);
    EXPECT_EQ(RowTexts(layout, m), r.rows);
    EXPECT_TRUE(layout.Complete());
    EXPECT_EQ(layout.RowCount(), r.rows.size());
  }
}

TEST(WrapLayout, LaysOutOnlyWhatIsAskedFor) {
  // One long line of 10 000 rows of 10 characters.
  std::string line;
  for (int i = 0; i < 10000; ++i) line += "abcdefghi ";
  TTextModel m = ModelOf(line + "\nlast");
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(100);

  TRow row;
  ASSERT_TRUE(layout.RowAt(2, row));
  EXPECT_EQ(row.start, 20u);
  EXPECT_EQ(layout.KnownRows(), 3u);
  EXPECT_FALSE(layout.Complete());
  // The estimate counts the rest of the text at the average width measured so far.
  EXPECT_NEAR(static_cast<double>(layout.RowCount()), 10001.0, 3.0);

  EXPECT_EQ(layout.RowOf(0, 995), 99u);
  EXPECT_LT(layout.KnownRows(), 110u);

  EXPECT_FALSE(layout.Step(500));
  EXPECT_LT(layout.KnownRows(), 200u);
  while (!layout.Step(1 << 20)) {
  }
  EXPECT_EQ(layout.RowCount(), 10001u);
  EXPECT_EQ(layout.RowOf(1, 2), 10000u);
  EXPECT_FALSE(layout.RowAt(10001, row));
}

TEST(WrapLayout, RowOfPositionsAtBoundaries) {
  TTextModel m = ModelOf("aaa bbb\nccc");
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(40);
  EXPECT_EQ(layout.RowOf(0, 0), 0u);
  EXPECT_EQ(layout.RowOf(0, 3), 0u);
  EXPECT_EQ(layout.RowOf(0, 4), 1u);  // a row boundary belongs to the later row
  EXPECT_EQ(layout.RowOf(0, 7), 1u);  // the end of the line to its last row
  EXPECT_EQ(layout.RowOf(1, 1), 2u);
}

TEST(WrapLayout, ColumnsAndPixels) {
  TTextModel m = ModelOf("aW\tb\xF0\x9F\x98\x80" "c");
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(0);
  TRow row;
  ASSERT_TRUE(layout.RowAt(0, row));
  // a: 0..10, W: 10..30, TAB: 30..80, b: 80..90, pair: 90..110, c: 110..120
  const int32_t xs[] = {0, 10, 30, 80, 90, 110, 110, 120};
  for (uint32_t col = 0; col < 8; ++col) EXPECT_EQ(layout.ColumnX(row, col), xs[col]) << col;
  EXPECT_EQ(layout.ColumnAtX(row, -5), 0u);
  EXPECT_EQ(layout.ColumnAtX(row, 4), 0u);
  EXPECT_EQ(layout.ColumnAtX(row, 6), 1u);
  EXPECT_EQ(layout.ColumnAtX(row, 21), 2u);
  EXPECT_EQ(layout.ColumnAtX(row, 101), 6u);  // past the middle of the pair: after it
  EXPECT_EQ(layout.ColumnAtX(row, 99), 4u);
  EXPECT_EQ(layout.ColumnAtX(row, 500), 7u);
}

TEST(WrapLayout, MeasuresEachCharacterOnce) {
  int calls = 0;
  TCharWidths widths([&](char32_t c) {
    ++calls;
    return FixedWidth(c);
  });
  TTextModel m = ModelOf("abcabcabc abc");
  TWrapLayout layout(m, widths);
  layout.Reset(30);
  while (!layout.Step(100)) {
  }
  EXPECT_LE(calls, 5);  // a, b, c, blank, and x for the first estimate at most
}

// Positions on a long row come from checkpoints; they must match measuring from the row's start
// (TAB stops depend on the offset reached, a pair's second half takes no width).
TEST(WrapLayout, CheckpointsGiveTheOffsetsOfMeasuringFromTheRowStart) {
  constexpr uint32_t kSpan = TWrapLayout::kXCheckpointSpan;
  const auto repeat = [](const std::string& piece, size_t units) {
    std::string s;
    while (s.size() < units) s += piece;
    return s;
  };
  // A fixed-pitch font: printable ASCII all alike (counted in runs), other characters wider.
  const auto pitch = [](char32_t c) -> int32_t { return c > 0xFFFF ? 16 : c >= 0x80 ? 12 : 8; };
  struct Case {
    const char* name;
    std::string text;
    int32_t wrapWidth;
    TCharWidthFn width = FixedWidth;
  };
  const Case kCases[] = {
      {"plain", std::string(5 * kSpan + 7, 'a'), 0},
      {"TABs and wide characters", repeat("ab\tW cd\t", 5 * kSpan), 0},
      // 3 bytes, one unit: the pair (4 bytes, two units) lands across checkpoint columns.
      {"surrogate pairs", repeat("\xE2\x82\xAC" "\xF0\x9F\x98\x80" "x\t", 8 * kSpan), 0},
      {"wrapped rows longer than a span", repeat("abc\tdefW ", 16 * kSpan), 250000},
      {"fixed pitch, plain", std::string(5 * kSpan + 7, 'a'), 0, pitch},
      {"fixed pitch, ASCII runs between TABs, pairs and control characters",
       repeat("ab\tW \xE2\x82\xAC" "cd\x01" "\xF0\x9F\x98\x80" "ef ~", 8 * kSpan), 0, pitch},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TTextModel m = ModelOf(c.text);
    TCharWidths widths(c.width);
    TWrapLayout layout(m, widths);
    layout.Reset(c.wrapWidth);
    TRow row;
    for (size_t r = 0; r < 2 && layout.RowAt(r, row); ++r) {
      SCOPED_TRACE(testing::Message() << "row " << r);
      ASSERT_GT(row.end - row.start, 3 * kSpan);
      const std::u16string_view line = m.Line(row.line);
      std::vector<int32_t> want;  // offset before each column of the row, and after the last
      int32_t x = 0;
      for (uint32_t i = row.start; i < row.end; ++i) {
        want.push_back(x);
        x += widths.Advance(line, i, x);
      }
      want.push_back(x);
      const auto reference = [&](int32_t at) {  // the column nearest to an offset, by a scan
        for (uint32_t i = row.start; i < row.end; ++i) {
          const int32_t w = want[i - row.start + 1] - want[i - row.start];
          if (w > 0 && at < want[i - row.start] + (w + 1) / 2) return i;
        }
        return row.end;
      };
      // The far end first, so that later questions find checkpoints already made.
      std::vector<uint32_t> cols = {row.end, row.end - 1, row.start + 3 * kSpan + 1};
      for (uint32_t k = 1; k <= 3; ++k) {
        for (int d = -2; d <= 2; ++d) cols.push_back(row.start + k * kSpan + d);
      }
      cols.push_back(row.start);
      for (const uint32_t col : cols) {
        EXPECT_EQ(layout.ColumnX(row, col), want[col - row.start]) << "column " << col;
        for (const int32_t dx : {-11, -5, -1, 0, 1, 4, 5, 6, 19}) {
          const int32_t at = want[col - row.start] + dx;
          EXPECT_EQ(layout.ColumnAtX(row, at), reference(at)) << "x " << at;
        }
      }
      const TColumnX mark = layout.CheckpointAtX(row, want[2 * kSpan + 100]);
      if (m.PlainAscii(row.line) && widths.UniformAsciiWidth() > 0) {
        // Printable ASCII in a fixed-pitch font: offsets counted, nothing measured to keep.
        EXPECT_EQ(layout.XCheckpointCount(row), 0u);
        EXPECT_EQ(mark.col, row.start + 2 * kSpan + 100);
        EXPECT_EQ(mark.x, want[2 * kSpan + 100]);
      } else {
        EXPECT_GE(layout.XCheckpointCount(row), 3u);
        EXPECT_EQ(mark.col, row.start + 2 * kSpan);
        EXPECT_EQ(mark.x, want[2 * kSpan]);
      }
    }
  }
}

// Switching word wrap (or a new width) keeps the text at the top: the new top row holds the
// column the old one started at, and nothing below it is laid out for that.
TEST(WrapLayout, RewrapKeepsTheTopTextLine) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + (i % 7 == 3 ? std::string(300, 'w') : "") + "\n";
  const TTextModel m = ModelOf(text);
  struct Case {
    const char* name;
    int32_t from, to;
    size_t topRow;
  };
  const Case kCases[] = {
      {"wrap switched on, top at a short line", 0, 200, 12},
      {"wrap switched on, top at a long line", 0, 200, 10},
      {"wrap switched off, top inside a long line", 200, 0, 40},
      {"a narrower width, top inside a long line", 200, 90, 41},
      {"a wider width", 90, 500, 60},
      {"the first row", 0, 200, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TCharWidths widths(FixedWidth);
    TWrapLayout layout(m, widths);
    layout.Reset(c.from);
    TRow before;
    ASSERT_TRUE(layout.RowAt(c.topRow, before));
    const size_t top = layout.Rewrap(c.to, c.topRow);
    EXPECT_EQ(layout.WrapWidth(), c.to);
    TRow after;
    ASSERT_TRUE(layout.RowAt(top, after));
    EXPECT_EQ(after.line, before.line);
    EXPECT_LE(after.start, before.start);
    EXPECT_TRUE(before.start < after.end || after.end == m.LineLength(after.line));
    if (c.to > 0) {
      EXPECT_LE(layout.KnownRows(), top + 1) << "laid out no further than the top row";
    }
  }
}

// A position far down (Ctrl+End, word wrap switched on far down, the scroll box dragged) is laid
// out from near it, with estimated row numbers, instead of from the top. Its rows are rows a
// wrap from the line's start could give; once the rows from the top reach them, every row and
// every number is the one of laying out everything from the start, and Renumbered() takes a row
// number kept by a view to the row now showing the same text.
TEST(WrapLayout, AFarPositionIsLaidOutFromNearItAndRenumberedLater) {
  const size_t kBig = 2 * TWrapLayout::kExactReach + 150'000;
  std::string lines, words, letters;
  for (int i = 0; lines.size() < kBig; ++i) {
    lines += "<rect id=\"r" + std::to_string(i) + "\"/>" + (i % 9 == 4 ? std::string(90, 'w') + " x" : "") + "\n";
  }
  while (words.size() < kBig) words += "M 10 20 L 30 40 C 1 2 3 4 ";
  while (letters.size() < kBig) letters += "abcdefghijklmnopqrstuvwxyz";
  struct Case {
    const char* name;
    std::string text;
    int32_t width;
  };
  const Case kCases[] = {
      {"many lines, some wrapped", lines + "end", 300},
      {"one long line of words", words, 170},
      {"one long line without blanks", letters, 170},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TTextModel m = ModelOf(c.text);
    TCharWidths widths(FixedWidth);
    TWrapLayout full(m, widths);
    full.Reset(c.width);
    while (!full.Step(1 << 20)) {
    }
    std::vector<TRow> want;
    TRow row;
    for (size_t r = 0; full.RowAt(r, row); ++r) want.push_back(row);
    const auto indexOf = [&](uint32_t line, uint32_t col) { return full.RowOf(line, col); };
    const auto sameRow = [](const TRow& a, const TRow& b) {
      return a.line == b.line && a.start == b.start && a.end == b.end;
    };
    // Rows that follow each other cover the text without gaps, each no wider than the width.
    const auto checkRun = [&](TWrapLayout& layout, size_t from, size_t count) {
      TRow prev{}, r{};
      for (size_t i = from; i < from + count && layout.RowAt(i, r); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_TRUE(r.end - r.start == 1 || layout.ColumnX(r, r.end) <= c.width || m.Line(r.line)[r.end - 1] == u' ');
        if (i > from) {
          EXPECT_TRUE(prev.end == m.LineLength(prev.line) ? r.line == prev.line + 1 && r.start == 0
                                                         : r.line == prev.line && r.start == prev.end);
        }
        prev = r;
      }
    };

    const auto last = static_cast<uint32_t>(m.LineCount() - 1);
    const uint32_t endCol = m.LineLength(last);
    const uint32_t midLine = last / 2, midCol = m.LineLength(midLine) / 2;
    for (const auto& [line, col] : {std::pair{last, endCol}, std::pair{midLine, midCol}}) {
      SCOPED_TRACE(testing::Message() << "position " << line << ":" << col);
      TWrapLayout layout(m, widths);
      layout.Reset(c.width);
      size_t index = layout.RowOf(line, col);
      const size_t generation = layout.Generation();
      // A view showing the position at the bottom of its page: its top row lies above the run,
      // which grows upwards to it (and may move down to make room: renumbered).
      const size_t top = index - 20;
      TRow topRow;
      ASSERT_TRUE(layout.RowAt(top, topRow));
      index = layout.Renumbered(index, generation);
      const size_t indexGeneration = layout.Generation();
      EXPECT_LT(layout.KnownRows(), 10u) << "nothing laid out from the top";
      EXPECT_TRUE(layout.HasFarRun());
      ASSERT_TRUE(layout.RowAt(index, row));
      EXPECT_EQ(row.line, line);
      EXPECT_TRUE(row.start <= col && (col < row.end || col == m.LineLength(line)));
      checkRun(layout, index > 30 ? index - 30 : 0, 60);  // scrolled up a little, and down
      if (m.LineCount() > 1) {
        EXPECT_TRUE(sameRow(row, want[indexOf(line, col)])) << "rows from a line's start are exact";
      }
      while (!layout.Step(7000)) {
      }
      EXPECT_FALSE(layout.HasFarRun());
      EXPECT_EQ(layout.Renumbered(top, generation), indexOf(topRow.line, topRow.start)) << "the top row kept";
      // A row is followed by where it started: the row holding the position itself when the run
      // began at a line's start (same breaks), at most the one before inside a long line.
      index = layout.Renumbered(index, indexGeneration);
      EXPECT_EQ(index, indexOf(row.line, row.start));
      EXPECT_TRUE(index == indexOf(line, col) || (m.LineCount() == 1 && index + 1 == indexOf(line, col)));
      EXPECT_EQ(layout.RowCount(), want.size());
      for (size_t r = 0; r < want.size(); r += 97) {
        ASSERT_TRUE(layout.RowAt(r, row));
        EXPECT_TRUE(sameRow(row, want[r])) << "row " << r;
      }
    }

    // The scroll box dragged to a row far down (within the estimated row count, the scroll bar's
    // range): that row and the ones after it at once.
    TWrapLayout dragged(m, widths);
    dragged.Reset(c.width);
    const size_t target = dragged.RowCount() * 3 / 4;
    ASSERT_TRUE(dragged.RowAt(target, row));
    EXPECT_LT(dragged.KnownRows(), 10u);
    checkRun(dragged, target - 5, 40);

    // Word wrap switched on with the view far down: the top line stays the top line.
    TWrapLayout unwrapped(m, widths);
    unwrapped.Reset(0);
    const size_t topRow = m.LineCount() > 1 ? m.LineCount() - 20 : 0;
    const size_t top = unwrapped.Rewrap(c.width, topRow);
    const size_t generation = unwrapped.Generation();
    EXPECT_LT(unwrapped.KnownRows(), 10u);
    ASSERT_TRUE(unwrapped.RowAt(top, row));
    EXPECT_EQ(row.line, topRow);
    EXPECT_EQ(row.start, 0u);
    while (!unwrapped.Step(1 << 16)) {
    }
    EXPECT_EQ(unwrapped.Renumbered(top, generation), indexOf(static_cast<uint32_t>(topRow), 0));
  }
}

// Checkpoints made ahead in idle steps are the ones measuring on demand makes: every long line
// gets all of them, short lines none, whatever the step size.
TEST(WrapLayout, IdleStepsMakeTheCheckpointsOfLongLines) {
  constexpr uint32_t kSpan = TWrapLayout::kXCheckpointSpan;
  std::string longLine;
  while (longLine.size() < 3 * kSpan + 100) longLine += "ab\tW cd ";
  const TTextModel m = ModelOf("short\n" + longLine + "\nx\n" + longLine.substr(0, 2 * kSpan) + "\n");
  for (const size_t units : {size_t{1}, size_t{1000}, size_t{1} << 20}) {
    SCOPED_TRACE(testing::Message() << units << " units a step");
    TCharWidths widths(FixedWidth);
    TWrapLayout stepped(m, widths), onDemand(m, widths);
    stepped.Reset(0);
    onDemand.Reset(0);
    int steps = 0;
    while (!stepped.StepCheckpoints(units)) ++steps;
    if (units < kSpan) {
      EXPECT_GT(steps, 3);
    }
    for (uint32_t line = 0; line < m.LineCount(); ++line) {
      const TRow row{line, 0, m.LineLength(line)};
      EXPECT_EQ(stepped.XCheckpointCount(row), row.end / kSpan) << "line " << line;
      EXPECT_EQ(stepped.ColumnX(row, row.end), onDemand.ColumnX(row, row.end)) << "line " << line;
      EXPECT_EQ(stepped.ColumnX(row, row.end - 7), onDemand.ColumnX(row, row.end - 7)) << "line " << line;
    }
  }
  TCharWidths widths(FixedWidth);
  TWrapLayout wrapped(m, widths);
  wrapped.Reset(300);
  EXPECT_TRUE(wrapped.StepCheckpoints(1)) << "wrapped rows are short: nothing to make";
}

}  // namespace
}  // namespace pictara::textview

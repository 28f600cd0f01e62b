#include "textview/paint_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "unit/textview/fixtures.h"

namespace pictara::textview {
namespace {

using testing_support::FixedWidth;
using testing_support::ModelOf;
using testing_support::TBraceHighlighter;

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST(HighlightCache, StatesAreComputedLazilyAndCarried) {
  const TTextModel m = ModelOf("a {b\nc\nd} e\n{\nf");
  TBraceHighlighter h;
  THighlightCache cache(m);
  std::vector<TTokenSpan> spans;
  cache.Tokens(0, spans);
  ASSERT_EQ(spans.size(), 1u) << "no highlighter: one plain span";
  EXPECT_EQ(spans[0].attribute, nullptr);
  cache.SetHighlighter(&h);

  cache.Tokens(1, spans);  // needs the state after line 0 only
  EXPECT_EQ(cache.ValidLines(), 2u);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].attribute, &h.inner);

  cache.Tokens(2, spans);
  ASSERT_EQ(spans.size(), 4u);  // "d", "}", " ", "e"
  EXPECT_EQ(spans[0].attribute, &h.inner);
  EXPECT_EQ(spans[2].attribute, nullptr);
  EXPECT_EQ(spans[3].attribute, &h.word);
  EXPECT_EQ(spans[3].start, 3u);
  EXPECT_EQ(spans[3].end, 4u);

  const int before = h.linesScanned;
  cache.Tokens(2, spans);
  EXPECT_EQ(h.linesScanned, before + 1) << "earlier lines are not scanned again";
  EXPECT_EQ(cache.StartState(4), 1);

  cache.Invalidate(1);
  EXPECT_EQ(cache.ValidLines(), 1u);
  cache.SetHighlighter(nullptr);
  EXPECT_EQ(cache.ValidLines(), 0u);
}

TEST(HighlightCache, StopsScanningAtTheRequestedColumn) {
  const TTextModel m = ModelOf("aa bb cc dd");
  TBraceHighlighter h;
  THighlightCache cache(m);
  cache.SetHighlighter(&h);
  std::vector<TTokenSpan> spans;
  cache.Tokens(0, spans, 0, 4);
  EXPECT_EQ(spans.size(), 3u);  // "aa", " ", "bb"
  EXPECT_EQ(cache.ValidLines(), 0u) << "a line not scanned to its end leaves no state";
}

TEST(HighlightCache, ALongLineResumesAtCheckpoints) {
  std::string text;
  while (text.size() < 5 * THighlightCache::kCheckpointSpan) text += "ab {cd {ef} } gh ";
  const TTextModel m = ModelOf(text);
  TBraceHighlighter h;
  THighlightCache full(m);
  full.SetHighlighter(&h);
  std::vector<TTokenSpan> all;
  full.Tokens(0, all);
  EXPECT_GE(full.CheckpointCount(0), 4u);
  EXPECT_EQ(full.ValidLines(), 1u);

  const uint32_t from = static_cast<uint32_t>(text.size()) - 300, until = from + 100;
  std::vector<TTokenSpan> want;
  for (const TTokenSpan& s : all) {
    if (s.end > from && s.start < until) want.push_back(s);
  }
  std::vector<TTokenSpan> part;
  full.Tokens(0, part, from, until);
  ASSERT_EQ(part.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(part[i].start, want[i].start);
    EXPECT_EQ(part[i].end, want[i].end);
    EXPECT_EQ(part[i].attribute, want[i].attribute);
  }
  full.Invalidate(0);
  EXPECT_EQ(full.CheckpointCount(0), 0u);
}

// Highlighting ahead in idle steps must leave exactly the states (and long-line checkpoints) that
// highlighting everything at once gives, whatever the step size.
TEST(HighlightCache, IdleStepsGiveTheStatesOfHighlightingEverything) {
  std::string longLine;
  while (longLine.size() < 5 * THighlightCache::kCheckpointSpan) longLine += "ab {cd {ef} gh ";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case kCases[] = {
      {"many short lines", "a {b\nc\nd} e\n{\n\nf {{g}\n}}\nh\n" + Lines(50) + "{ x\n"},
      {"one long line", longLine},
      {"long lines between short ones", "{\n" + longLine + "\n}}\n" + longLine + "\nz {"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TTextModel m = ModelOf(c.text);
    TBraceHighlighter h;
    THighlightCache everything(m);
    everything.SetHighlighter(&h);
    std::vector<uint8_t> want;
    for (size_t line = 0; line <= m.LineCount(); ++line) want.push_back(everything.StartState(line));
    std::vector<TTokenSpan> wantTail;
    const auto last = m.LineCount() - 1;
    const uint32_t tailFrom = m.LineLength(last) > 200 ? m.LineLength(last) - 200 : 0;
    everything.Tokens(last, wantTail, tailFrom);

    for (const size_t units : {size_t{1}, size_t{100}, size_t{5000}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << units << " units a step");
      THighlightCache stepped(m);
      stepped.SetHighlighter(&h);
      int steps = 0;
      while (!stepped.Step(units)) ++steps;
      EXPECT_EQ(stepped.ValidLines(), m.LineCount());
      if (units < c.text.size() / 4) {
        EXPECT_GT(steps, 0) << "a step does a bounded amount";
      }
      const int scans = h.linesScanned;
      std::vector<uint8_t> got;
      for (size_t line = 0; line <= m.LineCount(); ++line) got.push_back(stepped.StartState(line));
      EXPECT_EQ(got, want);
      std::vector<TTokenSpan> tail;
      stepped.Tokens(last, tail, tailFrom);
      EXPECT_EQ(h.linesScanned, scans + 1) << "a jump to the end scans only what it shows";
      ASSERT_EQ(tail.size(), wantTail.size());
      for (size_t i = 0; i < tail.size(); ++i) {
        EXPECT_EQ(tail[i].start, wantTail[i].start);
        EXPECT_EQ(tail[i].end, wantTail[i].end);
        EXPECT_EQ(tail[i].attribute, wantTail[i].attribute);
      }
      for (size_t line = 0; line < m.LineCount(); ++line) {
        EXPECT_EQ(stepped.CheckpointCount(line), everything.CheckpointCount(line)) << "line " << line;
      }
    }
  }
}

// A token of many checkpoint spans (a path's data) is scanned once: every later question about a
// column inside it gets the same span without scanning it again, and the tokens after it resume
// with the right state.
TEST(HighlightCache, ALongTokenIsScannedOnce) {
  const uint32_t kLong = 5 * THighlightCache::kCheckpointSpan;
  const std::string text = "ab {" + std::string(kLong, 'x') + " cd } ef {" + std::string(kLong, 'y');
  const TTextModel m = ModelOf(text + "\nz");
  TBraceHighlighter h;
  THighlightCache full(m);
  full.SetHighlighter(&h);
  std::vector<TTokenSpan> all;
  full.Tokens(0, all);
  const uint8_t endState = full.StartState(1);

  struct Case {
    const char* name;
    uint32_t from, until;
  };
  const Case kCases[] = {
      {"inside the first long token", 4 + kLong / 2, 4 + kLong / 2 + 80},
      {"its last columns and past it", 4 + kLong - 10, 4 + kLong + 8},
      {"inside the long token that ends the line", static_cast<uint32_t>(text.size()) - 50,
       static_cast<uint32_t>(text.size())},
      {"before the first", 0, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<TTokenSpan> want;
    for (const TTokenSpan& s : all) {
      if (s.end > c.from && s.start < c.until) want.push_back(s);
    }
    const size_t scanned = h.unitsScanned;
    std::vector<TTokenSpan> part;
    full.Tokens(0, part, c.from, c.until);
    EXPECT_LT(h.unitsScanned - scanned, 100u);
    ASSERT_EQ(part.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(part[i].start, want[i].start);
      EXPECT_EQ(part[i].end, want[i].end);
      EXPECT_EQ(part[i].attribute, want[i].attribute);
    }
  }
  // The whole line again, through the kept tokens: the same end state for the next line.
  full.Invalidate(1);
  std::vector<TTokenSpan> again;
  full.Tokens(0, again);
  EXPECT_EQ(full.StartState(1), endState);
  EXPECT_EQ(again.size(), all.size());
}

// The runs of a plan, row by row: what the window draws.
std::vector<std::vector<std::tuple<uint32_t, uint32_t, int32_t, const THighlighterAttribute*>>> Drawn(
    const TPaintPlan& plan) {
  std::vector<std::vector<std::tuple<uint32_t, uint32_t, int32_t, const THighlighterAttribute*>>> rows;
  for (const TPaintRow& row : plan.rows) {
    rows.emplace_back();
    for (const TPaintRun& run : row.runs) rows.back().emplace_back(run.start, run.end, run.x, run.attribute);
  }
  return rows;
}

// A jump far ahead of the highlighting (Ctrl+End at once) paints from a provisional start instead
// of highlighting every line above; the idle steps then name exactly the lines whose colours were
// wrong, and the picture after them is the one of highlighting everything from the start.
TEST(HighlightCache, AJumpAheadIsPaintedProvisionallyAndCorrected) {
  const size_t kBig = THighlightCache::kExactReach + 100'000;
  std::string plainLines, longLine;
  while (plainLines.size() < kBig) plainLines += "ab {cd} ef gh\n";
  while (longLine.size() < kBig) longLine += "ab {cd} ef gh ";
  struct Case {
    const char* name;
    std::string text;
    bool guessRight;  // the guessed state is the true one: nothing to correct
  };
  const Case kCases[] = {
      {"many lines, braces closed on each", plainLines + "x {y} z\n", true},
      {"many lines inside a brace opened at the top", "{\n" + plainLines + "x {y} z\n", false},
      {"a brace opened, then lines, then a page that closes it", "{\n" + plainLines + "}\n" + Lines(80), false},
      {"one long line", longLine + "x {y} z", true},
      {"one long line inside a brace opened at its start", "{ " + longLine + "x {y} z", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TTextModel m = ModelOf(c.text);
    TCharWidths widths(FixedWidth);
    TWrapLayout layout(m, widths);
    layout.Reset(0);
    TBraceHighlighter h;
    TViewGeometry view;
    view.rowHeight = 10;
    view.clientWidth = 400;
    view.clientHeight = 300;
    const auto last = static_cast<uint32_t>(m.LineCount() - 1);
    const TScrollPos end = ScrollToShow(layout, view, {last, m.LineLength(last)});
    view.topRow = end.topRow;
    view.scrollX = end.scrollX;

    THighlightCache everything(m);
    everything.SetHighlighter(&h);
    everything.StartState(m.LineCount());
    const auto want = Drawn(PlanPaint(layout, everything, {}, view, 0, view.clientHeight));

    THighlightCache jumped(m);
    jumped.SetHighlighter(&h);
    const size_t scanned = h.unitsScanned;
    const auto early = Drawn(PlanPaint(layout, jumped, {}, view, 0, view.clientHeight));
    EXPECT_LT(h.unitsScanned - scanned, 4 * size_t{THighlightCache::kLookback}) << "no scan from the top";
    EXPECT_GT(jumped.ProvisionalCount(), 0u);
    ASSERT_EQ(early.size(), want.size());

    for (const size_t units : {size_t{7000}, size_t{1} << 22}) {
      SCOPED_TRACE(testing::Message() << units << " units a step");
      THighlightCache stepped(m);
      stepped.SetHighlighter(&h);
      ASSERT_EQ(Drawn(PlanPaint(layout, stepped, {}, view, 0, view.clientHeight)), early);
      std::set<size_t> corrected;
      bool done = false;
      while (!done) {
        done = stepped.Step(units);
        for (const size_t line : stepped.TakeCorrections()) corrected.insert(line);
      }
      EXPECT_EQ(stepped.ProvisionalCount(), 0u);
      std::set<size_t> differing;
      const TPaintPlan plan = PlanPaint(layout, stepped, {}, view, 0, view.clientHeight);
      for (size_t i = 0; i < early.size(); ++i) {
        if (early[i] != want[i]) differing.insert(plan.rows[i].line);
      }
      EXPECT_EQ(corrected, differing) << "exactly the lines painted in wrong colours are painted again";
      EXPECT_EQ(differing.empty(), c.guessRight);
      EXPECT_EQ(Drawn(plan), want);
    }
  }
}

TEST(PaintPlan, OnlyRowsIntersectingThePaintRectangle) {
  const TTextModel m = ModelOf(Lines(100));
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(0);
  THighlightCache cache(m);
  TViewGeometry view;
  view.rowHeight = 10;
  view.topRow = 50;
  view.clientWidth = 200;
  view.clientHeight = 100;
  view.gutterWidth = 30;
  view.textMargin = 2;

  const TPaintPlan plan = PlanPaint(layout, cache, {}, view, 25, 45);
  ASSERT_EQ(plan.rows.size(), 3u);  // rows at 20, 30, 40
  EXPECT_EQ(plan.rows[0].line, 52u);
  EXPECT_EQ(plan.rows[0].top, 20);
  EXPECT_EQ(plan.rows[2].line, 54u);
  EXPECT_TRUE(plan.rows[0].firstOfLine);
  ASSERT_EQ(plan.rows[0].runs.size(), 1u);
  EXPECT_EQ(plan.rows[0].runs[0].x, 32);
  EXPECT_EQ(plan.rows[0].textEndX, 32 + 70);
  EXPECT_EQ(plan.blankTop, 50);

  // Near the end: the rows run out and the rest is blank.
  view.topRow = 98;
  const TPaintPlan end = PlanPaint(layout, cache, {}, view, 0, 100);
  ASSERT_EQ(end.rows.size(), 2u);
  EXPECT_EQ(end.blankTop, 20);
}

// A text laid out without word wrap, the brace highlighter attached.
struct Highlighted {
  explicit Highlighted(const std::string& text) : m(ModelOf(text)), layout(m, widths), cache(m) {
    layout.Reset(0);
    cache.SetHighlighter(&h);
  }
  TTextModel m;
  TCharWidths widths{FixedWidth};
  TWrapLayout layout;
  TBraceHighlighter h;
  THighlightCache cache;
};

TEST(PaintPlan, RunsSplitByClassAndSelection) {
  Highlighted t("ab {cd} ef\nxy");
  const TTextModel& m = t.m;
  TWrapLayout& layout = t.layout;
  THighlightCache& cache = t.cache;
  const TBraceHighlighter& h = t.h;
  TViewGeometry view;
  view.rowHeight = 10;
  view.clientWidth = 500;
  view.clientHeight = 50;
  view.textMargin = 0;
  TSelection sel = Click({}, m, {0, 1}, false);
  sel = Click(sel, m, {0, 5}, true);

  const TPaintPlan plan = PlanPaint(layout, cache, sel, view, 0, 10);
  ASSERT_EQ(plan.rows.size(), 1u);
  struct R {
    uint32_t start, end;
    int32_t x;
    const THighlighterAttribute* attr;
    bool selected;
  };
  const std::vector<R> want = {
      {0, 1, 0, &h.word, false}, {1, 2, 10, &h.word, true}, {2, 3, 20, nullptr, true},
      {3, 4, 30, &h.inner, true}, {4, 5, 40, &h.inner, true}, {5, 6, 50, &h.inner, false},
      {6, 7, 60, &h.word, false}, {7, 8, 70, nullptr, false}, {8, 10, 80, &h.word, false},
  };
  const auto& runs = plan.rows[0].runs;
  ASSERT_EQ(runs.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].start, want[i].start);
    EXPECT_EQ(runs[i].end, want[i].end);
    EXPECT_EQ(runs[i].x, want[i].x);
    EXPECT_EQ(runs[i].attribute, want[i].attr);
    EXPECT_EQ(runs[i].selected, want[i].selected);
  }
  EXPECT_FALSE(plan.rows[0].breakSelected);
  sel = Click(sel, m, {1, 1}, true);
  EXPECT_TRUE(PlanPaint(layout, cache, sel, view, 0, 10).rows[0].breakSelected);
}

TEST(PaintPlan, ALongLineWithoutWrapCostsOnlyWhatIsVisible) {
  Highlighted t(std::string(2'000'000, 'a'));
  TWrapLayout& layout = t.layout;
  THighlightCache& cache = t.cache;
  TViewGeometry view;
  view.rowHeight = 10;
  view.clientWidth = 300;
  view.clientHeight = 10;
  view.scrollX = 1000;
  const TPaintPlan plan = PlanPaint(layout, cache, {}, view, 0, 10);
  ASSERT_EQ(plan.rows.size(), 1u);
  ASSERT_FALSE(plan.rows[0].runs.empty());
  EXPECT_LE(plan.rows[0].runs.back().end, 140u);
  EXPECT_GT(plan.rows[0].textEndX, view.clientWidth);
}

// Scrolled far along a long line, the plan starts from a checkpoint: the runs must sit where
// measuring the row from its start puts them, with the tokens a full scan gives.
TEST(PaintPlan, FarAlongALongLineRunsSitWhereMeasuringFromTheStartPutsThem) {
  std::string text;
  while (text.size() < 3 * TWrapLayout::kXCheckpointSpan + 500) text += "ab\t{cd W} ";
  Highlighted t(text);
  TViewGeometry view;
  view.rowHeight = 10;
  view.clientWidth = 300;
  view.clientHeight = 10;
  TRow row;
  ASSERT_TRUE(t.layout.RowAt(0, row));
  std::vector<int32_t> xs;  // offset before each column
  int32_t x = 0;
  for (uint32_t i = 0; i < row.end; ++i) {
    xs.push_back(x);
    x += t.widths.Advance(t.m.Line(0), i, x);
  }
  xs.push_back(x);
  std::vector<TTokenSpan> all;
  THighlightCache full(t.m);
  full.SetHighlighter(&t.h);
  full.Tokens(0, all);
  for (const int32_t scrollX : {0, xs[TWrapLayout::kXCheckpointSpan] - 3, xs[row.end] - 250}) {
    SCOPED_TRACE(testing::Message() << "scrollX " << scrollX);
    view.scrollX = scrollX;
    const TPaintPlan plan = PlanPaint(t.layout, t.cache, {}, view, 0, 10);
    ASSERT_EQ(plan.rows.size(), 1u);
    const std::vector<TPaintRun>& runs = plan.rows[0].runs;
    ASSERT_FALSE(runs.empty());
    EXPECT_LE(runs.front().x, view.TextLeft()) << "nothing left out at the start of the text area";
    for (const TPaintRun& run : runs) {
      EXPECT_EQ(run.x, view.TextLeft() - scrollX + xs[run.start]) << "column " << run.start;
      const auto token = std::find_if(all.begin(), all.end(), [&](const TTokenSpan& s) { return s.end > run.start; });
      ASSERT_NE(token, all.end());
      EXPECT_LE(token->start, run.start);
      EXPECT_GE(token->end, run.end);
      EXPECT_EQ(run.attribute, token->attribute) << "column " << run.start;
    }
    const bool pageCovered = xs[runs.back().end] + view.TextLeft() - scrollX >= view.clientWidth;
    EXPECT_TRUE(pageCovered || runs.back().end == row.end) << "the page is covered up to the line's end";
  }
}

// Corrected highlighting repaints only when one of the corrected lines has a row on screen,
// also a wrapped line whose first row is above the top.
TEST(PaintPlan, ShowsAnyLineOfTheVisibleRows) {
  const TTextModel m = ModelOf(Lines(10) + std::string(100, 'x') + "\n" + Lines(30));
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(200);  // line 10 takes five rows: 10 to 14
  TViewGeometry view;
  view.rowHeight = 10;
  view.clientHeight = 50;  // five rows
  view.topRow = 12;        // rows 12 to 16 (and the partly shown 17): lines 10 to 13
  struct Case {
    std::vector<size_t> lines;
    bool shown;
  };
  const Case kCases[] = {
      {{}, false},        {{9}, false},     {{10}, true},  {{13}, true},
      {{14, 2}, false},   {{40, 13}, true}, {{0, 9, 15}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    EXPECT_EQ(ShowsAnyLine(layout, view, c.lines), c.shown);
  }
  view.topRow = 44;  // the last rows: the text ends inside the page
  EXPECT_TRUE(ShowsAnyLine(layout, view, {40}));
  EXPECT_FALSE(ShowsAnyLine(layout, view, {38}));
}

TEST(PaintPlan, HitTestAndGutter) {
  const TTextModel m = ModelOf(Lines(20));
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(0);
  TViewGeometry view;
  view.rowHeight = 10;
  view.gutterWidth = 40;
  view.textMargin = 0;
  view.topRow = 5;
  view.clientWidth = 300;
  view.clientHeight = 100;
  EXPECT_EQ(HitTest(layout, view, 40 + 14, 23), (TTextPos{7, 1}));
  EXPECT_EQ(HitTest(layout, view, 5, 23), (TTextPos{7, 0}));     // in the gutter
  EXPECT_EQ(HitTest(layout, view, 999, 0), (TTextPos{5, 6}));    // right of the text
  EXPECT_EQ(HitTest(layout, view, 50, -3), (TTextPos{4, 1}));    // above: the row before
  EXPECT_EQ(HitTest(layout, view, 50, 5000), (TTextPos{19, 7})); // below the text: its end
  EXPECT_EQ(PageRows(view), 10);
  EXPECT_EQ(GutterWidth(5, 8), 32);
  EXPECT_EQ(GutterWidth(12345, 8), 56);
}

TEST(PaintPlan, ScrollToShowMovesOnlyAsFarAsNeeded) {
  // 20 lines "line N" (6 or 7 columns of 10 pixels), one of 100 columns; 10 rows a page.
  const TTextModel m = ModelOf(Lines(20) + std::string(100, 'x'));
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(0);
  TViewGeometry view;
  view.rowHeight = 10;
  view.textMargin = 0;
  view.topRow = 5;
  view.clientWidth = 200;
  view.clientHeight = 100;
  struct Case {
    TTextPos pos;
    TScrollPos want;
  } const kCases[] = {
      {{7, 2}, {5, 0}},      // visible: nothing moves
      {{2, 0}, {2, 0}},      // above: its row becomes the top
      {{17, 0}, {8, 0}},     // below: its row becomes the last
      {{20, 100}, {11, 840}}, // far right: the column with 40 pixels of room at the right
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ScrollToShow(layout, view, c.pos), c.want) << c.pos.line << ":" << c.pos.col;
  }
  view.scrollX = 500;
  EXPECT_EQ(ScrollToShow(layout, view, {20, 10}).scrollX, 60) << "back left, 40 pixels of room";
  // With word wrap there is no horizontal scrolling; wrapped rows count.
  layout.Reset(100);
  view.scrollX = 30;
  EXPECT_EQ(ScrollToShow(layout, view, {20, 95}), (TScrollPos{20, 0}));
}

// What a paint draws of a run scrolled sideways: every unit at the x measuring from the row's start
// gives it (TAB stops count from there, not from the client's edge), starting with the first unit
// that reaches into the client area and ending with the last that starts inside it.
TEST(PaintPlan, DrawnUnitsSitWhereTheRowMeasuresThem) {
  const TTextModel m = ModelOf("a\tbcWd\t\xF0\x9F\x98\x80 efgh\tij klmnopqrstuvwxyz0123456789 the end");
  TCharWidths widths(FixedWidth);
  TWrapLayout layout(m, widths);
  layout.Reset(0);
  THighlightCache cache(m);
  TRow row;
  ASSERT_TRUE(layout.RowAt(0, row));
  struct Case {
    const char* name;
    int32_t scrollX;
    int32_t clientWidth;
  };
  const Case kCases[] = {
      {"not scrolled, all inside", 0, 1000},
      {"not scrolled, cut at the right", 0, 150},
      {"scrolled into the first TAB", 35, 200},
      {"scrolled into the wide character", 115, 120},
      {"scrolled into the pair", 165, 100},
      {"scrolled past the end", 2000, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TViewGeometry view;
    view.rowHeight = 10;
    view.gutterWidth = 30;
    view.scrollX = c.scrollX;
    view.clientWidth = c.clientWidth;
    view.clientHeight = 10;
    const int32_t rowLeft = view.TextLeft() - view.scrollX;
    const TPaintPlan plan = PlanPaint(layout, cache, {}, view, 0, view.clientHeight);
    ASSERT_EQ(plan.rows.size(), 1u);
    std::vector<uint32_t> units;
    int32_t lastEnd = 0;
    for (const TPaintRun& run : plan.rows[0].runs) {
      std::vector<uint32_t> mine;
      const TDrawnUnits drawn = ForDrawnUnits(widths, m.Line(0), run, rowLeft, view.clientWidth,
                                              [&](uint32_t i, int32_t x, int32_t adv) {
                                                SCOPED_TRACE(testing::Message() << "unit " << i);
                                                EXPECT_EQ(x, rowLeft + layout.ColumnX(row, i));
                                                EXPECT_EQ(x + adv, rowLeft + layout.ColumnX(row, i + 1));
                                                EXPECT_GE(x + adv, 0) << "reaches into the client area";
                                                EXPECT_LE(x, view.clientWidth);
                                                mine.push_back(i);
                                                lastEnd = x + adv;
                                              });
      ASSERT_EQ(drawn.any, !mine.empty());
      if (mine.empty()) continue;
      EXPECT_EQ(drawn.startX, rowLeft + layout.ColumnX(row, mine.front()));
      EXPECT_EQ(drawn.endX, lastEnd);
      units.insert(units.end(), mine.begin(), mine.end());
    }
    // Together the runs draw one unbroken stretch: from the first unit reaching into the client
    // area to the last starting in it.
    const auto right = [&](uint32_t i) { return rowLeft + layout.ColumnX(row, i + 1); };
    const auto left = [&](uint32_t i) { return rowLeft + layout.ColumnX(row, i); };
    std::vector<uint32_t> want;
    for (uint32_t i = 0; i < m.LineLength(0); ++i) {
      if (right(i) >= 0 && left(i) <= view.clientWidth) want.push_back(i);
    }
    EXPECT_EQ(units, want);
  }
}

}  // namespace
}  // namespace pictara::textview

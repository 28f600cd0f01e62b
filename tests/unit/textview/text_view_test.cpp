#include "textview/text_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/textview/fixtures.h"

namespace pictara::textview {
namespace {

using testing_support::FixedWidth;
using testing_support::TBraceHighlighter;

constexpr int32_t kWidth = 400, kHeight = 300, kRowHeight = 10;

void Open(TTextView& view, const std::string& text, bool wrap) {
  view.SetFont(FixedWidth, kRowHeight);
  view.Model().LoadUtf8(text);
  view.SetWordWrap(wrap);
  view.TextChanged();
  view.Relayout(kWidth, kHeight);
}

// The text at the top of the client area: a row's line and first column (its number may change).
std::pair<uint32_t, uint32_t> TopText(TTextView& view) {
  const TPaintPlan plan = view.Plan(0, kHeight);
  return plan.rows.empty() ? std::pair{0u, 0u} : std::pair{plan.rows[0].line, plan.rows[0].start};
}

// Lines of uneven length, a third of them wrapped into several rows, so that the row numbers a
// far run estimates are not the ones the rows from the top end up with.
std::string UnevenLines(size_t bytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; ++i) {
    s += "<rect id=\"r" + std::to_string(i) + "\"/>";
    if (i % 3 == 1) s += std::string(static_cast<size_t>(20 + i % 70), 'w') + " x y z " + std::string(35, 'v');
    s += "\n";
  }
  return s + "end";
}

// A jump far down is laid out from near it; the idle steps then lay out the text above until the
// rows from the top meet it, which renumbers the rows. The view keeps the same text at the top
// across that, and the window is told to set its scroll bars and paint again when the top row's
// number changed under it (a bar left at the old number would jump back on the next click); the
// last step says the work is done, and the scroll range is then the exact row count.
TEST(TextView, IdleStepsKeepTheTopTextAcrossTheRenumbering) {
  const std::string text = UnevenLines(2 * TWrapLayout::kExactReach + 300'000);
  struct Case {
    const char* name;
    bool wrap;
    bool caretShown;  // the jump showed the caret (the scroll box leaves it at the top)
    std::function<void(TTextView&)> jump;
  };
  const Case kCases[] = {
      {"Ctrl+End", true, true, [](TTextView& v) { v.MoveCaret(TMoveKey::DocEnd, false); }},
      {"the scroll box dragged to the middle", true, false,
       [](TTextView& v) {
         const auto rows = static_cast<int32_t>(v.ScrollBarRange().rows);
         v.ScrollBar(true, TScrollBarCode::Thumb, rows / 2);
       }},
      {"word wrap switched on far down", false, true,
       [](TTextView& v) {
         const auto rows = static_cast<int32_t>(v.ScrollBarRange().rows);
         v.ScrollBar(true, TScrollBarCode::Thumb, rows * 3 / 4);
         v.Press(v.Geometry().TextLeft() + 5, 5 * kRowHeight, false);  // the caret there
         v.Release();
         ASSERT_TRUE(v.SetWordWrap(true));
         v.Relayout(kWidth, kHeight);
         v.ShowCaret();
       }},
  };

  TCharWidths widths(FixedWidth);
  TTextView reference;
  Open(reference, text, true);
  TWrapLayout full(reference.Model(), widths);
  full.Reset(kWidth - reference.Geometry().TextLeft() - reference.Geometry().textMargin);
  while (!full.Step(1 << 20)) {
  }

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TTextView view;
    Open(view, text, c.wrap);
    c.jump(view);
    ASSERT_FALSE(view.IdleDone()) << "the jump comes before the idle work got there";
    const auto top = TopText(view);
    ASSERT_GT(top.first, view.Model().LineCount() / 3) << "far down";
    const TSelection caret = view.Selection();

    int renumbered = 0, steps = 0;
    for (bool done = false; !done;) {
      ASSERT_LT(++steps, 1000);
      const size_t before = view.Geometry().topRow;
      const size_t rowsBefore = view.ScrollBarRange().rows;
      const TIdleStep step = view.IdleStep();
      done = step.done;
      EXPECT_EQ(done, view.IdleDone());
      if (view.Geometry().topRow != before) {
        ++renumbered;
        EXPECT_TRUE(step.update.repaint && step.update.scrollBars) << "step " << steps;
      }
      if (view.ScrollBarRange().rows != rowsBefore) {
        EXPECT_TRUE(step.update.scrollBars) << "the row count changed, step " << steps;
      }
      if (step.update.repaint) view.Plan(0, kHeight);
      // A paint between any two steps shows the same text at the top.
      ASSERT_EQ(TopText(view), top) << "step " << steps;
    }
    EXPECT_GT(renumbered, 0) << "the fixture renumbers the top row";
    EXPECT_EQ(TopText(view), top);
    EXPECT_EQ(view.ScrollBarRange().rows, full.RowCount());
    EXPECT_EQ(view.Geometry().topRow, full.RowOf(top.first, top.second));
    EXPECT_EQ(view.Selection(), caret);
    if (c.caretShown) {
      EXPECT_EQ(view.ShowCaret(), TViewUpdate{}) << "the caret is still shown";
    }
  }
}

// A jump far ahead of the highlighting is painted in colours from a guessed state; the idle steps
// find which lines were wrong. The view paints again only when such a line is still shown: after
// scrolling back to the top the corrections concern no visible row. Without word wrap the row
// count is exact from the start, so no step touches the scroll bars unless it paints.
TEST(TextView, CorrectedColoursArePaintedAgainOnlyWhileShown) {
  std::string lines;
  while (lines.size() < THighlightCache::kExactReach + 100'000) lines += "ab {cd} ef gh\n";
  struct Case {
    const char* name;
    std::string text;
    bool backToTop;  // scrolled back up before the idle steps reach the end
    bool repaint;
  };
  const Case kCases[] = {
      {"inside a brace opened at the top, end shown", "{\n" + lines + "x {y} z", false, true},
      {"inside a brace opened at the top, back at the top", "{\n" + lines + "x {y} z", true, false},
      {"braces closed on each line: the guess was right", lines + "x {y} z", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TBraceHighlighter h;
    TTextView view;
    Open(view, c.text, false);
    view.SetHighlighter(&h);
    view.MoveCaret(TMoveKey::DocEnd, false);
    view.Plan(0, kHeight);  // painted
    if (c.backToTop) {
      EXPECT_EQ(view.ScrollBar(true, TScrollBarCode::Top, 0), (TViewUpdate{true, true}));
      view.Plan(0, kHeight);
    }
    ASSERT_FALSE(view.IdleDone());

    bool repainted = false;
    int steps = 0;
    for (bool done = false; !done;) {
      ASSERT_LT(++steps, 1000);
      const TIdleStep step = view.IdleStep();
      done = step.done;
      EXPECT_EQ(step.update.scrollBars, step.update.repaint) << "step " << steps;
      repainted = repainted || step.update.repaint;
    }
    EXPECT_EQ(repainted, c.repaint);

    // What is shown then is what highlighting everything from the start shows.
    TTextView exact;
    Open(exact, c.text, false);
    exact.SetHighlighter(&h);
    while (!exact.IdleStep().done) {
    }
    if (!c.backToTop) exact.MoveCaret(TMoveKey::DocEnd, false);
    const TPaintPlan got = view.Plan(0, kHeight), want = exact.Plan(0, kHeight);
    ASSERT_EQ(got.rows.size(), want.rows.size());
    for (size_t i = 0; i < got.rows.size(); ++i) {
      ASSERT_EQ(got.rows[i].runs.size(), want.rows[i].runs.size());
      for (size_t k = 0; k < got.rows[i].runs.size(); ++k) {
        EXPECT_EQ(got.rows[i].runs[k].attribute, want.rows[i].runs[k].attribute) << "row " << i << " run " << k;
      }
    }
  }
}

// What the commands tell the window: nothing when nothing moved or changed (a wheel turn at the
// top, a key that leaves the caret where it is), the scroll bars and a paint when the view moved,
// a paint alone when only the selection changed.
TEST(TextView, CommandsTellWhatChanged) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i), 'x') + "\n";
  const TViewUpdate kNothing{}, kPaint{false, true}, kMoved{true, true};
  struct Case {
    const char* name;
    std::function<TViewUpdate(TTextView&)> command;
    TViewUpdate want;
  };
  const Case kCases[] = {
      {"wheel up at the top", [](TTextView& v) { return v.Wheel(120); }, kNothing},
      {"wheel down", [](TTextView& v) { return v.Wheel(-120); }, kMoved},
      {"half a notch down, kept for the next", [](TTextView& v) { return v.Wheel(-60); }, kNothing},
      {"two half notches down", [](TTextView& v) { v.Wheel(-60); return v.Wheel(-60); }, kMoved},
      {"the bar's Top at the top", [](TTextView& v) { return v.ScrollBar(true, TScrollBarCode::Top, 0); }, kNothing},
      {"the bar's Bottom", [](TTextView& v) { return v.ScrollBar(true, TScrollBarCode::Bottom, 0); }, kMoved},
      {"sideways past the end stays at the end",
       [](TTextView& v) {
         v.ScrollBar(false, TScrollBarCode::Bottom, 0);
         return v.ScrollBar(false, TScrollBarCode::Thumb, 1 << 30);
       },
       kNothing},
      {"Left at the start", [](TTextView& v) { return v.MoveCaret(TMoveKey::Left, false); }, kNothing},
      {"Right within the page", [](TTextView& v) { return v.MoveCaret(TMoveKey::Right, true); }, kPaint},
      {"Down within the page", [](TTextView& v) { return v.MoveCaret(TMoveKey::Down, false); }, kPaint},
      {"Page Down", [](TTextView& v) { return v.MoveCaret(TMoveKey::PageDown, false); }, kMoved},
      {"Ctrl+End", [](TTextView& v) { return v.MoveCaret(TMoveKey::DocEnd, false); }, kMoved},
      {"dragging without a press", [](TTextView& v) { return v.DragTo(300, 100); }, kNothing},
      {"dragging where it was pressed",
       [](TTextView& v) {
         v.Press(100, 15, false);
         return v.DragTo(100, 15);
       },
       kNothing},
      {"dragging within the page",
       [](TTextView& v) {
         v.Press(100, 15, false);
         return v.DragTo(200, 100);
       },
       kPaint},
      {"dragging below the page",
       [](TTextView& v) {
         v.Press(100, 15, false);
         return v.DragTo(100, kHeight + 50);
       },
       kMoved},
      {"dragging after the release",
       [](TTextView& v) {
         v.Press(100, 15, false);
         EXPECT_TRUE(v.Release());
         EXPECT_FALSE(v.Release());
         return v.DragTo(100, kHeight + 50);
       },
       kNothing},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TTextView view;
    Open(view, text, false);
    EXPECT_EQ(c.command(view), c.want);
  }
}

// A new text starts over: no selection, at the top, at the left, highlighted from its first line.
TEST(TextView, ANewTextStartsOver) {
  TBraceHighlighter h;
  TTextView view;
  std::string text = "{\n";
  for (int i = 0; i < 300; ++i) text += "abc def " + std::string(80, 'g') + "\n";
  text += "end " + std::string(80, 'g');
  Open(view, text, false);
  view.SetHighlighter(&h);
  view.MoveCaret(TMoveKey::DocEnd, true);
  while (!view.IdleStep().done) {
  }
  ASSERT_GT(view.Geometry().topRow, 0u);
  ASSERT_GT(view.Geometry().scrollX, 0);

  view.Model().LoadUtf8("abc\n{def}\n");
  view.TextChanged();
  view.Relayout(kWidth, kHeight);
  EXPECT_TRUE(view.Selection().Empty());
  EXPECT_EQ(view.Geometry().topRow, 0u);
  EXPECT_EQ(view.Geometry().scrollX, 0);
  const TPaintPlan plan = view.Plan(0, kHeight);
  ASSERT_GE(plan.rows.size(), 2u);
  ASSERT_FALSE(plan.rows[1].runs.empty());
  EXPECT_EQ(plan.rows[1].runs.back().attribute, &h.word) << "the brace closed: the old text's states went";
}

}  // namespace
}  // namespace pictara::textview

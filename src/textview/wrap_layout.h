// Rows of the text view: without word wrap one row per line; with word wrap each line broken
// into rows no wider than the wrap width, preferably after a blank.
//
// The wrapped layout is built lazily from the top: asking for a row, or for the row of a
// position, lays out just enough lines (or just enough of one long line) to answer, so the first
// page of a 20 MB single-line file costs only its own rows. Step() extends the layout by a
// bounded amount of text, for idle-time work; until the layout is complete the total row count
// is an estimate (rows known so far plus the remaining text at the average character width),
// which a scroll bar can use and which becomes exact when the last line has been laid out.
//
// A position far below the rows laid out (Ctrl+End, the scroll box dragged, word wrap switched on
// with the view far down) does not lay out the text above it: the rows there are laid out from
// that position on as a second run of rows (a "far run") whose row numbers are estimated like
// the row count. Its rows start at a line's start, whose rows are exact, or, inside a very long
// line, after a blank near the position, whose rows may break elsewhere than rows laid out from
// the line's start would. When the rows laid out from the top reach the far run, they take over
// its rows from the first row start they share with it (all of them when it began at a line's
// start) and the rows get their exact numbers: Renumbered() tells where an old row number went.
//
// Widths come from an injected measuring function (the window's font), cached per character.
//
// A row longer than a few thousand columns (a long line without word wrap) keeps, every
// kXCheckpointSpan columns, the pixel offset reached there, so that a position near its end is
// measured from the nearest checkpoint instead of from the row's start. The checkpoints are made
// as the row is first measured up to them and give the same offsets as measuring from the start
// (an advance depends only on the line and the offset reached, TAB stops included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textview/text_model.h"

namespace pictara::textview {

// Advance width in pixels of one character (a code point; never TAB, CR or LF).
using TCharWidthFn = std::function<int32_t(char32_t)>;

// Cached character widths. TAB advances to the next multiple of tabColumns blanks, counted
// from the start of the row.
class TCharWidths {
 public:
  explicit TCharWidths(TCharWidthFn measure, int tabColumns = 8);
  int32_t Width(char32_t c) {
    if (c < kCached) {
      int32_t& w = cache_[c];
      if (w < 0) w = Measure(c);
      return w;
    }
    return Measure(c);
  }
  int32_t TabWidth() { return tabColumns_ * Width(U' '); }
  // Width of the unit at index i of the row's text, with x the pixel offset reached before it.
  // A surrogate pair is measured at its first unit; its second unit takes no width.
  int32_t Advance(std::u16string_view line, size_t i, int32_t x) {
    const char16_t c = line[i];
    // The common case inline: every pass over a long line goes through here once a character.
    if (c != u'\t' && (c < 0xD800 || c > 0xDFFF)) return Width(c);
    return AdvanceSpecial(line, i, x);
  }
  // The width of units [from, to) of the row's text, x being the offset reached before `from`:
  // the sum of their advances. With a fixed-pitch font, runs of printable ASCII are counted
  // instead of looked up one by one (the offset of the end of a 20 MB line in a few milliseconds).
  int64_t SpanWidth(std::u16string_view line, size_t from, size_t to, int32_t x);
  // Every printable ASCII character (blank to tilde) has this width; 0 when they differ.
  int32_t UniformAsciiWidth();

 private:
  static constexpr char32_t kCached = 0x10000;
  int32_t Measure(char32_t c);
  int32_t AdvanceSpecial(std::u16string_view line, size_t i, int32_t x);
  TCharWidthFn measure_;
  int tabColumns_;
  std::vector<int32_t> cache_;
  int32_t uniformAscii_ = -1;  // not known yet
};

// A column of a row and its pixel offset from the row's start.
struct TColumnX {
  uint32_t col = 0;
  int32_t x = 0;
};

struct TRow {
  uint32_t line = 0;
  uint32_t start = 0;  // first column (UTF-16 units)
  uint32_t end = 0;    // one past the last column
};

class TWrapLayout {
 public:
  TWrapLayout(const TTextModel& model, TCharWidths& widths) : model_(model), widths_(widths) {}

  // Starts over: after loading text, a font change or a new client width. wrapWidth <= 0: no
  // word wrap.
  void Reset(int32_t wrapWidth);
  // Starts over with a new wrap width keeping the text at the top: gives the row that now holds
  // the column the old top row started at (laying out only up to it).
  size_t Rewrap(int32_t wrapWidth, size_t topRow);
  bool Wrapping() const { return wrapWidth_ > 0; }
  int32_t WrapWidth() const { return wrapWidth_; }

  bool Complete() const { return !Wrapping() || nextLine_ >= model_.LineCount(); }
  // Exact without word wrap and once Complete(); an estimate before.
  size_t RowCount() const;
  // Lays out at most about `units` more characters; true when the layout is complete.
  bool Step(size_t units);

  // Row `index`; false past the last row.
  bool RowAt(size_t index, TRow& row);
  // The row holding column `col` of `line` (a column at a row boundary belongs to the later
  // row; the end of the line to its last row).
  size_t RowOf(uint32_t line, uint32_t col);

  // Pixel offset of a column from the start of its row, and the column nearest to an offset.
  int32_t ColumnX(const TRow& row, uint32_t col);
  uint32_t ColumnAtX(const TRow& row, int32_t x);
  // The last checkpoint of the row (or its start) at an offset of at most x: where measuring
  // towards x can begin.
  TColumnX CheckpointAtX(const TRow& row, int32_t x);

  // Idle work without word wrap: makes the checkpoints of the long lines, about `units` columns
  // at a time, in line order, so that a jump to the end of a long line finds them made. True
  // when every long line has all its checkpoints (at once while wrapping: rows are a width long).
  bool StepCheckpoints(size_t units);
  bool CheckpointsComplete() const { return Wrapping() || markLine_ >= model_.LineCount(); }

  static constexpr uint32_t kXCheckpointSpan = 4096;
  size_t XCheckpointCount(const TRow& row) const;

  // Row numbers change when the far run meets the rows from the top (or has to make room above
  // it). Generation() counts those changes; a row number taken at one generation is mapped to the
  // number of the row now showing the same text by Renumbered (the same number when nothing
  // changed since). A view keeps its top row with the generation it got it at.
  size_t Generation() const { return generation_; }
  size_t Renumbered(size_t row, size_t sinceGeneration);

  // Text laid out from the top for a position before a far run is started instead.
  static constexpr size_t kExactReach = 256 * 1024;

  // Rows laid out from the top; and the far run, if any: its first row's number and row count.
  size_t KnownRows() const { return rows_.size(); }
  bool HasFarRun() const { return far_.has_value(); }
  size_t FarFirst() const { return far_ ? far_->first : 0; }
  size_t FarRows() const { return far_ ? far_->rows.size() : 0; }
  const TTextModel& Model() const { return model_; }
  TCharWidths& Widths() { return widths_; }

 private:
  struct TPos {
    size_t line;
    uint32_t col;
    bool operator<(const TPos& o) const { return line < o.line || (line == o.line && col < o.col); }
    bool operator==(const TPos&) const = default;
  };
  struct TFarRun {
    size_t first = 0;       // estimated number of rows[0]
    std::vector<TRow> rows;  // in order, none empty but the rows of empty lines
    TPos next{};            // where the row after the last starts
  };
  struct TRenumber {
    size_t generation;  // the numbering it changed
    size_t oldFirst;
    std::vector<TRow> oldRows;  // the far run's rows under their old numbers
  };
  // Lays out the row starting at `at` and moves `at` past it.
  TRow LayRow(TPos& at);
  // Lays out the next row at the frontier; meets the far run when it gets there.
  void NextRow();
  void MeetFar();
  TPos Frontier() const { return {nextLine_, nextCol_}; }
  size_t UnitsBetween(TPos a, TPos b) const;  // a <= b
  // Rows an estimate gives for the text between a and b (at least one a line begun).
  size_t EstimateRows(TPos a, TPos b) const;
  size_t MinRows(TPos a, TPos b) const;
  // Where an estimate puts row `index` (beyond the rows from the top): the start of a far run.
  TPos EstimatedStart(size_t index) const;
  // A row start near `at` for a far run: the line's start when it is near, else after a blank.
  TPos RunStart(TPos at) const;
  void StartFar(TPos at, size_t first);
  bool ExtendFar();      // one row at the far run's end; false at the end of the text
  bool ExtendFarBack();  // rows before the far run's start; false when it met the rows from the top
  void Renumber(size_t oldFirst, std::vector<TRow> oldRows);
  uint32_t RowEnd(std::u16string_view line, uint32_t start);
  // The row's checkpoints, made up to column `col` or offset `x` (whichever comes first).
  const std::vector<int32_t>& Checkpoints(const TRow& row, uint32_t col, int32_t x);
  // The last checkpoint (or the row's start) at or before column col.
  TColumnX CheckpointAtColumn(const TRow& row, uint32_t col);
  // The width of every character of the row when it is printable ASCII in a fixed-pitch font (its
  // offsets are then counted, and it needs no checkpoints); 0 otherwise.
  int32_t CountedWidth(const TRow& row) {
    return model_.PlainAscii(row.line) ? widths_.UniformAsciiWidth() : 0;
  }

  const TTextModel& model_;
  TCharWidths& widths_;
  int32_t wrapWidth_ = 0;
  std::vector<TRow> rows_;  // wrapped rows laid out so far, in order
  size_t nextLine_ = 0;     // frontier: the next row starts at (nextLine_, nextCol_)
  uint32_t nextCol_ = 0;
  int64_t knownPixels_ = 0;  // measured width of the text laid out so far
  size_t knownUnits_ = 0;
  // Per long row (key: line << 32 | start column): x at start + (k + 1) * kXCheckpointSpan.
  std::unordered_map<uint64_t, std::vector<int32_t>> xMarks_;
  size_t markLine_ = 0;  // StepCheckpoints has made every checkpoint of the lines before this
  std::optional<TFarRun> far_;
  std::vector<TRenumber> renumbered_;  // the latest few, oldest first
  size_t generation_ = 0;
};

}  // namespace pictara::textview

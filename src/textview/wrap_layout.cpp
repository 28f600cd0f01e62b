#include "textview/wrap_layout.h"

#include <algorithm>
#include <cstring>

namespace pictara::textview {

namespace {

constexpr bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

TCharWidths::TCharWidths(TCharWidthFn measure, int tabColumns)
    : measure_(std::move(measure)), tabColumns_(std::max(1, tabColumns)), cache_(kCached, -1) {}

int32_t TCharWidths::Measure(char32_t c) {
  const int32_t w = measure_ ? measure_(c) : 0;
  return std::max<int32_t>(0, w);
}

int32_t TCharWidths::AdvanceSpecial(std::u16string_view line, size_t i, int32_t x) {
  const char16_t c = line[i];
  if (c == u'\t') {
    const int32_t tab = TabWidth();
    return tab > 0 ? tab - x % tab : 0;
  }
  if (IsHigh(c) && i + 1 < line.size() && IsLow(line[i + 1])) {
    return Width(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (line[i + 1] - 0xDC00));
  }
  if (IsLow(c) && i > 0 && IsHigh(line[i - 1])) return 0;
  return Width(c);
}

int32_t TCharWidths::UniformAsciiWidth() {
  if (uniformAscii_ < 0) {
    uniformAscii_ = Width(U' ');
    for (char32_t c = U'!'; c <= U'~' && uniformAscii_ > 0; ++c) {
      if (Width(c) != uniformAscii_) uniformAscii_ = 0;
    }
  }
  return uniformAscii_;
}

int64_t TCharWidths::SpanWidth(std::u16string_view line, size_t from, size_t to, int32_t x) {
  const int32_t uniform = UniformAsciiWidth();
  int64_t at = x;
  size_t i = from;
  while (i < to) {
    if (uniform > 0) {
      size_t j = i;
      // Four units at a time: all of them from blank to tilde.
      constexpr uint64_t kLanes = 0x0001000100010001u, kTop = kLanes * 0x8000;
      const auto hasBelow = [](uint64_t v, uint64_t n) { return ((v - kLanes * n) & ~v & kTop) != 0; };
      while (to - j >= 4) {
        uint64_t v;
        std::memcpy(&v, line.data() + j, 8);
        if ((v & (kLanes * 0xFF80)) != 0 || hasBelow(v, 0x20) || hasBelow(v ^ (kLanes * 0x7F), 1)) break;
        j += 4;
      }
      while (j < to && line[j] >= u' ' && line[j] <= u'~') ++j;
      at += static_cast<int64_t>(j - i) * uniform;
      i = j;
      if (i >= to) break;
    }
    // TAB stops count from the row's start: the offset stays within what a row can hold.
    at += Advance(line, i, static_cast<int32_t>(at));
    ++i;
  }
  return at - x;
}

void TWrapLayout::Reset(int32_t wrapWidth) {
  wrapWidth_ = std::max<int32_t>(0, wrapWidth);
  rows_.clear();
  rows_.shrink_to_fit();
  nextLine_ = 0;
  nextCol_ = 0;
  knownPixels_ = 0;
  knownUnits_ = 0;
  xMarks_.clear();
  markLine_ = 0;
  far_.reset();
  renumbered_.clear();
  ++generation_;
}

size_t TWrapLayout::Rewrap(int32_t wrapWidth, size_t topRow) {
  TRow top{};
  const bool hadTop = model_.LineCount() > 0 && RowAt(topRow, top);
  Reset(wrapWidth);
  return hadTop ? RowOf(top.line, top.start) : 0;
}

size_t TWrapLayout::UnitsBetween(TPos a, TPos b) const {
  return model_.UnitsBefore(b.line) + b.col + b.line - (model_.UnitsBefore(a.line) + a.col + a.line);
}

size_t TWrapLayout::MinRows(TPos a, TPos b) const {
  if (!(a < b)) return 0;
  if (a.line == b.line) return 1;
  return (b.line - a.line) + (b.col > 0 ? 1 : 0);
}

size_t TWrapLayout::EstimateRows(TPos a, TPos b) const {
  if (!(a < b)) return 0;
  const double average = knownUnits_ > 0 ? static_cast<double>(knownPixels_) / static_cast<double>(knownUnits_)
                                         : static_cast<double>(widths_.Width(U'x'));
  const size_t lineBreaks = b.line - a.line;
  const auto byWidth =
      static_cast<size_t>(static_cast<double>(UnitsBetween(a, b) - lineBreaks) * average / wrapWidth_);
  return std::max(MinRows(a, b), byWidth);
}

size_t TWrapLayout::RowCount() const {
  if (!Wrapping()) return model_.LineCount();
  if (Complete()) return rows_.size();
  const TPos end{model_.LineCount(), 0};
  if (far_) return far_->first + far_->rows.size() + EstimateRows(far_->next, end);
  return rows_.size() + EstimateRows(Frontier(), end);
}

uint32_t TWrapLayout::RowEnd(std::u16string_view line, uint32_t start) {
  int32_t x = 0;
  uint32_t lastBreak = 0;  // just after the last blank of the row, 0 for none
  const auto len = static_cast<uint32_t>(line.size());
  for (uint32_t i = start; i < len; ++i) {
    const char16_t c = line[i];
    const int32_t w = widths_.Advance(line, i, x);
    const bool secondHalf = IsLow(c) && i > 0 && IsHigh(line[i - 1]);
    if (i > start && !secondHalf && x + w > wrapWidth_) {
      knownPixels_ += x;
      if (c == u' ' || c == u'\t') return i + 1;  // a blank may hang into the margin
      return lastBreak > start ? lastBreak : i;
    }
    x += w;
    if (c == u' ' || c == u'\t') lastBreak = i + 1;
  }
  knownPixels_ += x;
  return len;
}

TRow TWrapLayout::LayRow(TPos& at) {
  const std::u16string_view line = model_.Line(at.line);
  const uint32_t end = RowEnd(line, at.col);
  const TRow row{static_cast<uint32_t>(at.line), at.col, end};
  knownUnits_ += end - at.col;
  if (end >= line.size()) {
    at = {at.line + 1, 0};
  } else {
    at.col = end;
  }
  return row;
}

void TWrapLayout::NextRow() {
  TPos at = Frontier();
  rows_.push_back(LayRow(at));
  nextLine_ = at.line;
  nextCol_ = at.col;
  MeetFar();
  // The rows from the top need the far run's first number before they reach its text (its number
  // was estimated too low): the run moves down, renumbered, with room to spare, so that a number
  // never names two rows and the run moves only a few times on the way.
  if (far_ && rows_.size() > far_->first) {
    Renumber(far_->first, far_->rows);
    far_->first = rows_.size() + std::max<size_t>(1024, rows_.size() / 4);
  }
}

namespace {

// The last row starting at or before (line, col) in rows ordered by position; 0 when none does.
size_t RowAtOrBefore(const std::vector<TRow>& rows, size_t line, uint32_t col) {
  const auto after = std::upper_bound(rows.begin(), rows.end(), std::pair<size_t, uint32_t>(line, col),
                                      [](const std::pair<size_t, uint32_t>& key, const TRow& r) {
                                        return key.first < r.line || (key.first == r.line && key.second < r.start);
                                      });
  return after == rows.begin() ? 0 : static_cast<size_t>(after - rows.begin()) - 1;
}

}  // namespace

void TWrapLayout::MeetFar() {
  if (!far_) return;
  const TPos f = Frontier();
  const TPos start{far_->rows.front().line, far_->rows.front().start};
  if (f < start) return;
  // From a row start both share on, the rows are the same: the far run's rows are taken over.
  const size_t k = RowAtOrBefore(far_->rows, f.line, f.col);
  const TRow& same = far_->rows[k];
  if (same.line == f.line && same.start == f.col) {
    rows_.insert(rows_.end(), far_->rows.begin() + static_cast<ptrdiff_t>(k), far_->rows.end());
    nextLine_ = far_->next.line;
    nextCol_ = far_->next.col;
    TFarRun old = std::move(*far_);
    far_.reset();
    Renumber(old.first, std::move(old.rows));
    return;
  }
  // Past the whole run without meeting a row start of it: its rows were breaks of their own.
  if (!(f < far_->next)) {
    TFarRun old = std::move(*far_);
    far_.reset();
    Renumber(old.first, std::move(old.rows));
  }
}

void TWrapLayout::Renumber(size_t oldFirst, std::vector<TRow> oldRows) {
  if (oldRows.empty()) return;
  constexpr size_t kKept = 16;
  if (renumbered_.size() >= kKept) renumbered_.erase(renumbered_.begin());
  renumbered_.push_back(TRenumber{generation_++, oldFirst, std::move(oldRows)});
}

size_t TWrapLayout::Renumbered(size_t row, size_t sinceGeneration) {
  // The changes since the number was taken, in order: one that moved the row tells which text it
  // showed, and that text is found under the numbers of now; rows above a change's run keep their
  // numbers through it.
  for (const TRenumber& r : renumbered_) {
    if (r.generation < sinceGeneration || row < r.oldFirst) continue;
    const size_t k = row - r.oldFirst;
    const TRow at = r.oldRows[std::min(k, r.oldRows.size() - 1)];
    return RowOf(at.line, at.start) + (k >= r.oldRows.size() ? k - r.oldRows.size() + 1 : 0);
  }
  return row;
}

TWrapLayout::TPos TWrapLayout::RunStart(TPos at) const {
  constexpr uint32_t kNearLineStart = 64 * 1024;
  constexpr uint32_t kBlankSearch = 256;
  // Never before the rows from the top: where they stop is a row start too.
  if (at.line == nextLine_ && at.col <= nextCol_ + kNearLineStart) return Frontier();
  if (at.col <= kNearLineStart) return {at.line, 0};
  const std::u16string_view line = model_.Line(at.line);
  for (uint32_t i = at.col; i > at.col - kBlankSearch; --i) {
    if (line[i - 1] == u' ' || line[i - 1] == u'\t') return {at.line, i};
  }
  // No blank near: a row start inside a word (never at the line's end, never between the halves
  // of a pair).
  uint32_t col = std::min<uint32_t>(at.col, static_cast<uint32_t>(line.size()) - 1);
  if (IsLow(line[col]) && IsHigh(line[col - 1])) --col;
  return {at.line, col};
}

TWrapLayout::TPos TWrapLayout::EstimatedStart(size_t index) const {
  const TPos f = Frontier();
  const size_t need = index - std::min(index, rows_.size());
  const size_t lines = model_.LineCount();
  // The last line whose start the estimate puts at or before row `index`.
  size_t lo = f.line, hi = lines;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (EstimateRows(f, {mid, 0}) <= need) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  const size_t line = std::min(lo, lines - 1);
  const TPos lineStart{line, line == f.line ? f.col : 0};
  const size_t rest = need - std::min(need, EstimateRows(f, lineStart));
  const double average = knownUnits_ > 0 ? static_cast<double>(knownPixels_) / static_cast<double>(knownUnits_)
                                         : static_cast<double>(widths_.Width(U'x'));
  const auto units = static_cast<size_t>(static_cast<double>(rest) * wrapWidth_ / std::max(1.0, average));
  const uint32_t len = model_.LineLength(line);
  const auto col = static_cast<uint32_t>(std::min<size_t>(len, lineStart.col + units));
  return RunStart({line, col});
}

void TWrapLayout::StartFar(TPos at, size_t first) {
  far_ = TFarRun{first, {}, at};
  if (!ExtendFar()) far_.reset();
}

bool TWrapLayout::ExtendFar() {
  if (far_->next.line >= model_.LineCount()) return false;
  TPos at = far_->next;
  far_->rows.push_back(LayRow(at));
  far_->next = at;
  return true;
}

bool TWrapLayout::ExtendFarBack() {
  constexpr uint32_t kBackChunk = 16 * 1024;
  const TPos start{far_->rows.front().line, far_->rows.front().start};
  const TPos f = Frontier();
  TPos from{start.line, 0};
  if (start.col == 0) {
    from.line = start.line - 1;
    const uint32_t len = model_.LineLength(from.line);
    if (len > kBackChunk) from = RunStart({from.line, len - kBackChunk});
  } else if (start.col > kBackChunk) {
    from = RunStart({start.line, start.col - kBackChunk});
  }
  if (!(f < from)) {
    // Back at the rows from the top: they go on until they meet the far run or pass it.
    while (far_ && !Complete()) NextRow();
    far_.reset();
    return false;
  }
  // Laid out from there on until a row starts where one of the run starts: the rows after that are
  // the same. Every row of the run is then one a wrap from its first row gives, which is what lets
  // the rows from the top take it over at any row start they share with it.
  std::vector<TRow> rows;
  TPos at = from;
  size_t k = far_->rows.size();  // the first old row kept
  while (at.line < model_.LineCount()) {
    if (!(at < start)) {
      const size_t i = RowAtOrBefore(far_->rows, at.line, at.col);
      const TRow& old = far_->rows[i];
      if (old.line == at.line && old.start == at.col) {
        k = i;
        break;
      }
      if (!(at < far_->next)) break;
    }
    rows.push_back(LayRow(at));
  }
  const TPos next = k < far_->rows.size() ? far_->next : at;
  // The kept rows keep their numbers; the ones laid out again are renumbered. The run moves down
  // (renumbered) only when no number is left for the text between the rows from the top and it:
  // an estimate that was too low is not corrected here but when the rows from the top arrive, so
  // that scrolling up a line at a time shows the row above, not a renumbered one.
  size_t first = far_->first + k;
  const size_t floor = rows_.size() + 1 + rows.size();
  if (k > 0 || first < floor) Renumber(far_->first, far_->rows);
  first = std::max(first, floor) - rows.size();
  rows.insert(rows.end(), far_->rows.begin() + static_cast<ptrdiff_t>(k), far_->rows.end());
  far_ = TFarRun{first, std::move(rows), next};
  return true;
}

bool TWrapLayout::Step(size_t units) {
  size_t done = 0;
  while (!Complete() && done < units) {
    const size_t before = rows_.size();
    NextRow();
    done += rows_[before].end - rows_[before].start + 1;
  }
  return Complete();
}

bool TWrapLayout::RowAt(size_t index, TRow& row) {
  if (!Wrapping()) {
    if (index >= model_.LineCount()) return false;
    row = TRow{static_cast<uint32_t>(index), 0, model_.LineLength(index)};
    return true;
  }
  if (index >= rows_.size() && !Complete()) {
    constexpr size_t kBackRows = 4096;
    if (far_ && index < far_->first && far_->first - index <= kBackRows) {
      while (far_ && index < far_->first && ExtendFarBack()) {
      }
    }
    if (far_ && index >= far_->first) {
      while (far_->rows.size() <= index - far_->first) {
        if (!ExtendFar()) return false;
      }
      row = far_->rows[index - far_->first];
      return true;
    }
    if (index >= rows_.size() && !Complete()) {
      const TPos at = EstimatedStart(index);
      if (UnitsBetween(Frontier(), at) <= kExactReach) {
        while (rows_.size() <= index && !Complete()) NextRow();
      } else {
        if (index >= RowCount()) return false;
        StartFar(at, index);
        if (!far_) return false;
        row = far_->rows.front();
        return true;
      }
    }
  }
  if (index >= rows_.size()) return false;
  row = rows_[index];
  return true;
}

size_t TWrapLayout::RowOf(uint32_t line, uint32_t col) {
  if (!Wrapping()) return line;
  const TPos p{line, col};
  const auto inFar = [&] { return far_->first + RowAtOrBefore(far_->rows, line, col); };
  if (!Complete() && !(p < Frontier())) {
    if (far_) {
      const TPos start{far_->rows.front().line, far_->rows.front().start};
      if (!(p < start)) {
        if (p < far_->next || UnitsBetween(far_->next, p) <= kExactReach) {
          while (!(p < far_->next) && ExtendFar()) {
          }
          return inFar();
        }
      } else if (UnitsBetween(p, start) <= kExactReach && UnitsBetween(Frontier(), p) > kExactReach) {
        while (far_ && p < TPos{far_->rows.front().line, far_->rows.front().start} && ExtendFarBack()) {
        }
        if (far_) return inFar();
      }
    }
    if (!Complete() && !(p < Frontier())) {
      if (UnitsBetween(Frontier(), p) <= kExactReach) {
        while (!Complete() && !(p < Frontier())) NextRow();
      } else {
        const TPos at = RunStart(p);
        StartFar(at, rows_.size() + EstimateRows(Frontier(), at));
        while (far_ && !(p < far_->next) && ExtendFar()) {
        }
        if (far_) return inFar();
      }
    }
  }
  if (rows_.empty()) return 0;
  return RowAtOrBefore(rows_, line, col);
}

namespace {

uint64_t RowKey(const TRow& row) { return (static_cast<uint64_t>(row.line) << 32) | row.start; }

}  // namespace

const std::vector<int32_t>& TWrapLayout::Checkpoints(const TRow& row, uint32_t col, int32_t x) {
  std::vector<int32_t>& marks = xMarks_[RowKey(row)];
  const std::u16string_view line = model_.Line(row.line);
  uint32_t at = row.start + static_cast<uint32_t>(marks.size()) * kXCheckpointSpan;
  int32_t atX = marks.empty() ? 0 : marks.back();
  while (at + kXCheckpointSpan <= std::min(col, row.end) && atX <= x) {
    const uint32_t next = at + kXCheckpointSpan;
    atX += static_cast<int32_t>(widths_.SpanWidth(line, at, next, atX));
    at = next;
    marks.push_back(atX);
  }
  return marks;
}

TColumnX TWrapLayout::CheckpointAtColumn(const TRow& row, uint32_t col) {
  if (col - row.start < kXCheckpointSpan) return {row.start, 0};
  if (const int32_t w = CountedWidth(row)) {
    const uint32_t at = std::min(col, row.end);
    return {at, static_cast<int32_t>(at - row.start) * w};
  }
  const std::vector<int32_t>& marks = Checkpoints(row, col, INT32_MAX);
  const size_t k = std::min<size_t>(marks.size(), (col - row.start) / kXCheckpointSpan);
  if (k == 0) return {row.start, 0};
  return {row.start + static_cast<uint32_t>(k) * kXCheckpointSpan, marks[k - 1]};
}

TColumnX TWrapLayout::CheckpointAtX(const TRow& row, int32_t x) {
  if (row.end - row.start < kXCheckpointSpan || x <= 0) return {row.start, 0};
  if (const int32_t w = CountedWidth(row)) {
    const auto k = std::min<uint32_t>(static_cast<uint32_t>(x / w), row.end - row.start);
    return {row.start + k, static_cast<int32_t>(k) * w};
  }
  const std::vector<int32_t>& marks = Checkpoints(row, row.end, x);
  // The last checkpoint whose offset is at most x (offsets never decrease).
  const auto after = std::upper_bound(marks.begin(), marks.end(), x);
  const auto k = static_cast<uint32_t>(after - marks.begin());
  if (k == 0) return {row.start, 0};
  return {row.start + k * kXCheckpointSpan, *std::prev(after)};
}

bool TWrapLayout::StepCheckpoints(size_t units) {
  size_t done = 0;
  while (!CheckpointsComplete() && done < units) {
    const uint32_t len = model_.LineLength(markLine_);
    if (len < kXCheckpointSpan || CountedWidth(TRow{static_cast<uint32_t>(markLine_), 0, len})) {
      ++markLine_;
      ++done;
      continue;
    }
    const TRow row{static_cast<uint32_t>(markLine_), 0, len};
    const size_t have = Checkpoints(row, 0, 0).size();
    const size_t upTo = std::min<size_t>(len, (have + 1) * kXCheckpointSpan + (units - done));
    const size_t made = Checkpoints(row, static_cast<uint32_t>(upTo), INT32_MAX).size();
    done += (made - have) * kXCheckpointSpan + 1;
    if (made == len / kXCheckpointSpan) ++markLine_;
  }
  return CheckpointsComplete();
}

size_t TWrapLayout::XCheckpointCount(const TRow& row) const {
  const auto it = xMarks_.find(RowKey(row));
  return it == xMarks_.end() ? 0 : it->second.size();
}

int32_t TWrapLayout::ColumnX(const TRow& row, uint32_t col) {
  const std::u16string_view line = model_.Line(row.line);
  col = std::min<uint32_t>(col, row.end);
  const TColumnX from = CheckpointAtColumn(row, col);
  int32_t x = from.x;
  return x + static_cast<int32_t>(widths_.SpanWidth(line, from.col, col, x));
}

uint32_t TWrapLayout::ColumnAtX(const TRow& row, int32_t x) {
  const std::u16string_view line = model_.Line(row.line);
  // Every character before a checkpoint at or left of x ends there, so none of them is nearer.
  const TColumnX from = CheckpointAtX(row, x);
  int32_t at = from.x;
  for (uint32_t i = from.col; i < row.end; ++i) {
    const int32_t w = widths_.Advance(line, i, at);
    if (w > 0 && x < at + (w + 1) / 2) return i;
    at += w;
  }
  return row.end;
}

}  // namespace pictara::textview

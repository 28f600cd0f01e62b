// The highlighter's state at the end of each line, computed lazily: asking for the tokens of a
// line highlights the lines before it that have not been highlighted yet (once), so only the text
// up to the last visible line is ever scanned. Changing the text or the highlighter invalidates
// the states from the first changed line on.
//
// Step() highlights ahead in idle time, from the first line without a state towards the end, a
// bounded amount of text at a time (a long line in pieces, through its checkpoints), so that a
// jump far down (Ctrl+End, the scroll bar) finds the states it needs already there and only
// scans what it shows.
//
// A jump far ahead of the states known (Ctrl+End, the scroll box dragged, Page Down held before the
// idle steps got there) does not wait for every line above: the rows are given tokens from a
// provisional start, the text a little before them scanned from a guessed state (the highlighter
// falls into step with the text within a tag or two). Such tokens are remembered with the lines
// they were given for; once the idle steps have reached those lines the exact tokens are compared
// with them, and the lines whose tokens differ are reported (TakeCorrections) to be painted again.
// Guessed states never enter the exact states or checkpoints, so the final picture is always the
// one of highlighting everything from the start.
//
// A very long line (a drawing saved on one line) also keeps, every few thousand columns, where a
// token started and the state there, so that painting its end resumes near the visible columns
// instead of scanning the whole line on every paint. A token longer than that (a path's data of
// several megabytes is one attribute value) is kept whole with the state after it: a paint inside
// it takes the span as it is and resumes after it, instead of scanning it again row by row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "textview/highlighter.h"
#include "textview/text_model.h"

namespace pictara::textview {

struct TTokenSpan {
  uint32_t start = 0;  // columns, UTF-16 units
  uint32_t end = 0;
  const THighlighterAttribute* attribute = nullptr;  // null: plain text
  bool operator==(const TTokenSpan&) const = default;
};

class THighlightCache {
 public:
  explicit THighlightCache(const TTextModel& model) : model_(model) {}

  // Null removes highlighting (plain text). Every stored state goes.
  void SetHighlighter(TTextHighlighter* highlighter);
  TTextHighlighter* Highlighter() const { return highlighter_; }
  // The text changed from this line on (or was replaced: 0).
  void Invalidate(size_t fromLine);

  // The state the line starts in (the state after the line before it).
  uint8_t StartState(size_t line);
  // The line's tokens that end after column `from` and start before `until`, in order and without
  // gaps (the first may start before `from`). Without a highlighter: one plain span of the whole
  // line. An empty line gives no spans.
  void Tokens(size_t line, std::vector<TTokenSpan>& out, uint32_t from = 0, uint32_t until = UINT32_MAX);

  // Highlights about `units` more characters ahead; true when every line has its state (or there
  // is no highlighter). Checks the provisional tokens of the lines it has reached.
  bool Step(size_t units);
  // The lines given provisional tokens that turned out different from the exact ones, since the
  // last call: their rows are to be painted again (a line may be named more than once).
  std::vector<size_t> TakeCorrections();
  // Provisional tokens given and not checked yet.
  size_t ProvisionalCount() const { return provisional_.size(); }
  bool Complete() const { return !highlighter_ || states_.size() >= model_.LineCount(); }

  size_t ValidLines() const { return states_.size(); }
  size_t CheckpointCount(size_t line) const;

  static constexpr uint32_t kCheckpointSpan = 8192;
  // Text scanned exactly for a paint before tokens are given provisionally instead (a few
  // milliseconds), and the text scanned from a guessed state before the tokens given.
  static constexpr size_t kExactReach = size_t{1} << 20;
  static constexpr uint32_t kLookback = 16 * 1024;

 private:
  struct TCheckpoint {
    uint32_t col;   // a token starts here
    uint8_t state;  // the state before that token
  };
  struct TLongToken {
    TTokenSpan span;
    uint8_t stateAfter;
  };
  struct TLineMarks {
    std::vector<TCheckpoint> checkpoints;  // in column order
    std::vector<TLongToken> tokens;        // tokens of at least kCheckpointSpan, in column order
  };
  // Scans [from, until) of the line (from its nearest checkpoint), adding spans to *out when
  // given; true when the scan reached the line's end (the highlighter then holds its end state).
  bool Walk(size_t line, uint32_t from, uint32_t until, std::vector<TTokenSpan>* out);
  // The exact resume column at or before `col` of the line (its checkpoints and long tokens).
  uint32_t ExactResume(size_t line, uint32_t col) const;
  // Text to scan for exact tokens at (line, col) from what is known.
  size_t ExactCost(size_t line, uint32_t col) const;
  // Tokens from a provisional start, remembered for the check.
  void GuessTokens(size_t line, uint32_t from, uint32_t until, std::vector<TTokenSpan>& out);
  // Compares the provisional tokens of the lines the exact states have reached.
  void CheckProvisional();

  const TTextModel& model_;
  TTextHighlighter* highlighter_ = nullptr;
  std::vector<uint8_t> states_;  // states_[i]: state after line i, for i < ValidLines()
  std::unordered_map<size_t, TLineMarks> checkpoints_;  // lines over kCheckpointSpan

  struct TProvisional {
    size_t line;
    uint32_t from, until;
    std::vector<TTokenSpan> spans;
  };
  std::vector<TProvisional> provisional_;  // oldest first, at most kMaxProvisional
  static constexpr size_t kMaxProvisional = 4096;
  // Guessed start states of lines below the exact states, from provisional scans: a page painted
  // provisionally goes on from the line above instead of guessing again for each row.
  std::unordered_map<size_t, uint8_t> guesses_;
  std::vector<size_t> corrections_;
};

}  // namespace pictara::textview

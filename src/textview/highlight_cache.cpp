#include "textview/highlight_cache.h"

#include <algorithm>
#include <utility>

namespace pictara::textview {

void THighlightCache::SetHighlighter(TTextHighlighter* highlighter) {
  highlighter_ = highlighter;
  // States, checkpoints and guesses made with another highlighter mean nothing to this one, so all
  // of them go, as for replaced text.
  Invalidate(0);
}

void THighlightCache::Invalidate(size_t fromLine) {
  if (fromLine < states_.size()) states_.resize(fromLine);
  if (fromLine == 0) {
    // Only a full reset also releases the memory and drops pending corrections; the partial case
    // keeps them.
    states_.shrink_to_fit();
    checkpoints_.clear();
    provisional_.clear();
    guesses_.clear();
    corrections_.clear();
  } else {
    std::erase_if(checkpoints_, [fromLine](const auto& entry) { return entry.first >= fromLine; });
    std::erase_if(provisional_, [fromLine](const TProvisional& p) { return p.line >= fromLine; });
    std::erase_if(guesses_, [fromLine](const auto& entry) { return entry.first >= fromLine; });
  }
}

// Both searches find the last checkpoint and the last long token starting at or before col. If col
// lies inside that token, col itself is a resume point, since Walk can hand the token out whole.
// Example: checkpoints at 8200 and 16500, token [20000, 40000), col 30000: at = 16500, then 30000.
// With col = UINT32_MAX only the last checkpoint counts. A line without marks gives 0.
uint32_t THighlightCache::ExactResume(size_t line, uint32_t col) const {
  const auto it = checkpoints_.find(line);
  if (it == checkpoints_.end()) return 0;
  const TLineMarks& marks = it->second;
  uint32_t at = 0;
  const auto mark = std::upper_bound(marks.checkpoints.begin(), marks.checkpoints.end(), col,
                                     [](uint32_t c, const TCheckpoint& m) { return c < m.col; });
  if (mark != marks.checkpoints.begin()) at = std::prev(mark)->col;
  const auto token = std::upper_bound(marks.tokens.begin(), marks.tokens.end(), col,
                                      [](uint32_t c, const TLongToken& t) { return c < t.span.start; });
  if (token != marks.tokens.begin() && col < std::prev(token)->span.end) at = std::max(at, col);
  return at;
}

size_t THighlightCache::ExactCost(size_t line, uint32_t col) const {
  const size_t known = states_.size();  // the first line whose start state is known but not its end
  // The line's start state is known: only the columns from the resume point to col remain.
  if (line <= known) return col - std::min(col, ExactResume(line, col));
  const size_t between = model_.UnitsBefore(line) - model_.UnitsBefore(known);
  return between - ExactResume(known, UINT32_MAX) + col + (line - known);
}

size_t THighlightCache::CheckpointCount(size_t line) const {
  const auto it = checkpoints_.find(line);
  return it == checkpoints_.end() ? 0 : it->second.checkpoints.size();
}

bool THighlightCache::Walk(size_t line, uint32_t from, uint32_t until, std::vector<TTokenSpan>* out) {
  TTextHighlighter& h = *highlighter_;
  const std::u16string_view text = model_.Line(line);
  const auto len = static_cast<uint32_t>(text.size());
  // Only lines longer than kCheckpointSpan get marks; the map entry is created on their first
  // scan.
  TLineMarks* lineMarks = len > kCheckpointSpan ? &checkpoints_[line] : nullptr;
  std::vector<TCheckpoint>* marks = lineMarks ? &lineMarks->checkpoints : nullptr;

  // StartState may first walk every earlier line without a state on the same highlighter, so it
  // must run before this line is set up.
  uint8_t before = StartState(line);
  uint32_t resume = 0;
  if (marks && !marks->empty()) {
    // The last checkpoint at or before `from`.
    const auto it = std::upper_bound(marks->begin(), marks->end(), from,
                                     [](uint32_t col, const TCheckpoint& c) { return col < c.col; });
    if (it != marks->begin()) {
      resume = std::prev(it)->col;
      before = std::prev(it)->state;
    }
  }
  if (lineMarks && !lineMarks->tokens.empty()) {
    // `from` inside a long token already scanned: the token as it was, then on after it.
    const auto it = std::upper_bound(lineMarks->tokens.begin(), lineMarks->tokens.end(), from,
                                     [](uint32_t col, const TLongToken& t) { return col < t.span.start; });
    if (it != lineMarks->tokens.begin()) {
      const TLongToken& t = *std::prev(it);
      if (t.span.start >= resume && from < t.span.end) {
        // The whole token is given even when it starts before from, as the first span may.
        if (out && t.span.start < until) out->push_back(t.span);
        resume = t.span.end;
        before = t.stateAfter;
      }
    }
  }
  h.SetRangeValue(before);
  h.SetLineAt(text, static_cast<int>(line), static_cast<int>(resume));
  // New checkpoints go only past the last one, so they stay in column order even when this scan
  // resumed from an earlier checkpoint.
  uint32_t nextMark = marks && !marks->empty() ? marks->back().col + kCheckpointSpan : kCheckpointSpan;
  while (!h.GetEol()) {
    const auto pos = static_cast<uint32_t>(h.GetTokenPos());
    if (marks && pos >= nextMark && pos < len) {
      // before is still the state ahead of the token at pos, which a resume at pos needs.
      marks->push_back(TCheckpoint{pos, before});
      nextMark = pos + kCheckpointSpan;
    }
    // Checked after the checkpoint, so a scan stopping at until still marks its stop token.
    if (pos >= until || pos >= len) break;
    const auto end = std::min<uint32_t>(static_cast<uint32_t>(h.GetRun()), len);
    // Spans ending at or before from, and empty ones, are left out.
    if (out && end > from && end > pos) out->push_back(TTokenSpan{pos, end, h.GetTokenAttribute()});
    if (marks) {
      before = h.GetRangeValue();
      // Kept with the state after it, inserted by start and only once, so a rescan adds no
      // duplicate.
      if (end - pos >= kCheckpointSpan) {
        std::vector<TLongToken>& tokens = lineMarks->tokens;
        const auto at = std::lower_bound(tokens.begin(), tokens.end(), pos,
                                         [](const TLongToken& t, uint32_t col) { return t.span.start < col; });
        if (at == tokens.end() || at->span.start != pos) {
          tokens.insert(at, TLongToken{TTokenSpan{pos, end, h.GetTokenAttribute()}, before});
        }
      }
    }
    h.Next();
  }
  // A break at pos >= len leaves the line-end token unconsumed; Next moves past it so the
  // highlighter holds the end state. A break at until before len leaves the state mid-line, hence
  // false.
  if (!h.GetEol()) {
    // Stopped early; finish only when the end is right here (the null token at the line's end).
    if (static_cast<uint32_t>(h.GetTokenPos()) < len) return false;
    h.Next();
  }
  return true;
}

uint8_t THighlightCache::StartState(size_t line) {
  if (!highlighter_ || line == 0) {
    if (highlighter_) highlighter_->ResetRange();
    return highlighter_ ? highlighter_->GetRangeValue() : 0;
  }
  line = std::min(line, model_.LineCount());
  if (states_.capacity() < line) states_.reserve(std::max(line, std::min(model_.LineCount(), states_.size() * 2)));
  while (states_.size() < line) {
    const size_t n = states_.size();
    // A long line the idle steps have begun goes on from where they stopped.
    Walk(n, ExactResume(n, UINT32_MAX), UINT32_MAX, nullptr);
    states_.push_back(highlighter_->GetRangeValue());
  }
  return states_[line - 1];
}

bool THighlightCache::Step(size_t units) {
  size_t done = 0;
  // done counts units scanned plus one per line break, the same measure ExactCost uses.
  while (!Complete() && done < units) {
    const size_t line = states_.size();
    const uint32_t len = model_.LineLength(line);
    uint32_t from = 0, until = UINT32_MAX;
    if (len > kCheckpointSpan) {
      // A long line in pieces: from its last checkpoint, far enough to make the next one.
      const auto it = checkpoints_.find(line);
      if (it != checkpoints_.end() && !it->second.checkpoints.empty()) from = it->second.checkpoints.back().col;
      // At least twice the checkpoint spacing, so the piece reaches past last + kCheckpointSpan,
      // where Walk puts the next checkpoint. Example: 10000 units, last checkpoint 16390 on a
      // 100000-unit line: until 32774, done += 16385.
      const size_t piece = std::max<size_t>(units - done, 2 * kCheckpointSpan);
      until = static_cast<uint32_t>(std::min<size_t>(len, from + piece));
    }
    // A state is pushed only when the line's end was reached; otherwise the next round resumes
    // this line.
    if (Walk(line, from, until, nullptr)) states_.push_back(highlighter_->GetRangeValue());
    done += std::min(until, len) - from + 1;
  }
  CheckProvisional();
  return Complete();
}

// Leaves the list empty, so each correction is reported once.
std::vector<size_t> THighlightCache::TakeCorrections() { return std::exchange(corrections_, {}); }

void THighlightCache::CheckProvisional() {
  if (!highlighter_) return;
  const size_t known = states_.size();
  // Lines at or above known now have exact start states, which startOf prefers anyway.
  if (!guesses_.empty()) std::erase_if(guesses_, [known](const auto& entry) { return entry.first <= known; });
  std::vector<TTokenSpan> exact;
  std::erase_if(provisional_, [&](const TProvisional& p) {
    // Lines the exact states have passed: their checkpoints are all made, the check is cheap.
    if (p.line >= known) return false;
    exact.clear();
    Walk(p.line, p.from, p.until, &exact);
    // Every checked entry is removed, matching or not; only differing lines are reported.
    if (exact != p.spans) corrections_.push_back(p.line);
    return true;
  });
}

void THighlightCache::GuessTokens(size_t line, uint32_t from, uint32_t until, std::vector<TTokenSpan>& out) {
  TTextHighlighter& h = *highlighter_;
  const size_t known = states_.size();
  // Where to start scanning: kLookback units before the tokens wanted, at a line start whose
  // state is known or guessed already when there is one on the way.
  size_t at = line;
  uint32_t col = 0;
  bool haveState = false;
  uint8_t state = 0;
  const auto startOf = [&](size_t l) {
    if (l <= known) {
      // For l <= known this only reads states_.
      state = StartState(l);
      return true;
    }
    const auto it = guesses_.find(l);
    if (it == guesses_.end()) return false;
    state = it->second;
    return true;
  };
  if (from >= kLookback) {
    col = from - kLookback;
  } else {
    uint32_t need = kLookback - from;
    while (!(haveState = startOf(at)) && at > 0 && need > 0) {
      --at;
      const uint32_t len = model_.LineLength(at) + 1;  // the line break counts as one
      if (len >= need) {
        col = len - need;
        break;
      }
      need -= len;
    }
  }
  if (!haveState) {
    // The guess: the state the exact scan was last in on that line, else the line's own start
    // state when it is known, else the highlighter's initial one.
    state = at <= known ? StartState(at) : (h.ResetRange(), h.GetRangeValue());
    // Line known is the one Step is partway through; its last checkpoint holds the state the exact
    // scan reached there, closer to a mid-line start than the line's start state.
    if (at == known && col > 0) {
      const auto it = checkpoints_.find(at);
      if (it != checkpoints_.end() && !it->second.checkpoints.empty()) state = it->second.checkpoints.back().state;
    }
  }
  // Lines above the target are scanned whole only to carry the state; spans come from the target
  // line alone.
  for (;; ++at, col = 0) {
    const std::u16string_view text = model_.Line(at);
    const auto len = static_cast<uint32_t>(text.size());
    h.SetRangeValue(state);
    h.SetLineAt(text, static_cast<int>(at), static_cast<int>(col));
    bool ended = true;
    while (!h.GetEol()) {
      const auto pos = static_cast<uint32_t>(h.GetTokenPos());
      if (at == line && (pos >= until || pos >= len)) {
        // ended only when the target line's end was reached, so its end state is kept only then.
        ended = pos >= len;
        break;
      }
      if (at == line) {
        const auto end = std::min<uint32_t>(static_cast<uint32_t>(h.GetRun()), len);
        if (end > from && end > pos) out.push_back(TTokenSpan{pos, end, h.GetTokenAttribute()});
      }
      h.Next();
    }
    if (ended) {
      if (!h.GetEol()) h.Next();
      state = h.GetRangeValue();
      // Only for lines without an exact state, so a page painted provisionally goes on from here.
      if (at + 1 > known && at + 1 < model_.LineCount()) guesses_[at + 1] = state;
    }
    if (at == line) break;
  }
  // Remembered for the check; a row painted again replaces its entry.
  const auto same = std::find_if(provisional_.begin(), provisional_.end(), [&](const TProvisional& p) {
    return p.line == line && p.from == from && p.until == until;
  });
  // Repainting the same columns replaces the entry rather than adding one.
  if (same != provisional_.end()) provisional_.erase(same);
  // Evicts the oldest, keeping at most kMaxProvisional entries.
  if (provisional_.size() >= kMaxProvisional) provisional_.erase(provisional_.begin());
  provisional_.push_back(TProvisional{line, from, until, out});
}

void THighlightCache::Tokens(size_t line, std::vector<TTokenSpan>& out, uint32_t from, uint32_t until) {
  out.clear();
  const std::u16string_view text = model_.Line(line);
  if (text.empty()) return;
  if (!highlighter_) {
    out.push_back(TTokenSpan{0, static_cast<uint32_t>(text.size()), nullptr});
    return;
  }
  // Above kExactReach the rows get guessed tokens, checked once Step reaches the line.
  if (ExactCost(line, from) > kExactReach) {
    GuessTokens(line, from, until, out);
    return;
  }
  // A line scanned to its end gives its end state for free.
  if (Walk(line, from, until, &out) && states_.size() == line) states_.push_back(highlighter_->GetRangeValue());
}

}  // namespace pictara::textview

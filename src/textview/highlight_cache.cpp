#include "textview/highlight_cache.h"

#include <algorithm>

namespace pictara::textview {

void THighlightCache::SetHighlighter(TTextHighlighter* highlighter) {
  highlighter_ = highlighter;
  Invalidate(0);
}

void THighlightCache::Invalidate(size_t fromLine) {
  if (fromLine < states_.size()) states_.resize(fromLine);
  if (fromLine == 0) {
    states_.shrink_to_fit();
    checkpoints_.clear();
  } else {
    std::erase_if(checkpoints_, [fromLine](const auto& entry) { return entry.first >= fromLine; });
  }
}

size_t THighlightCache::CheckpointCount(size_t line) const {
  const auto it = checkpoints_.find(line);
  return it == checkpoints_.end() ? 0 : it->second.checkpoints.size();
}

bool THighlightCache::Walk(size_t line, uint32_t from, uint32_t until, std::vector<TTokenSpan>* out) {
  TTextHighlighter& h = *highlighter_;
  const std::u16string_view text = model_.Line(line);
  const auto len = static_cast<uint32_t>(text.size());
  TLineMarks* lineMarks = len > kCheckpointSpan ? &checkpoints_[line] : nullptr;
  std::vector<TCheckpoint>* marks = lineMarks ? &lineMarks->checkpoints : nullptr;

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
        if (out && t.span.start < until) out->push_back(t.span);
        resume = t.span.end;
        before = t.stateAfter;
      }
    }
  }
  h.SetRangeValue(before);
  h.SetLineAt(text, static_cast<int>(line), static_cast<int>(resume));
  uint32_t nextMark = marks && !marks->empty() ? marks->back().col + kCheckpointSpan : kCheckpointSpan;
  while (!h.GetEol()) {
    const auto pos = static_cast<uint32_t>(h.GetTokenPos());
    if (marks && pos >= nextMark && pos < len) {
      marks->push_back(TCheckpoint{pos, before});
      nextMark = pos + kCheckpointSpan;
    }
    if (pos >= until || pos >= len) break;
    const auto end = std::min<uint32_t>(static_cast<uint32_t>(h.GetRun()), len);
    if (out && end > from && end > pos) out->push_back(TTokenSpan{pos, end, h.GetTokenAttribute()});
    if (marks) {
      before = h.GetRangeValue();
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
    Walk(n, 0, UINT32_MAX, nullptr);
    states_.push_back(highlighter_->GetRangeValue());
  }
  return states_[line - 1];
}

bool THighlightCache::Step(size_t units) {
  size_t done = 0;
  while (!Complete() && done < units) {
    const size_t line = states_.size();
    const uint32_t len = model_.LineLength(line);
    uint32_t from = 0, until = UINT32_MAX;
    if (len > kCheckpointSpan) {
      // A long line in pieces: from its last checkpoint, far enough to make the next one.
      const auto it = checkpoints_.find(line);
      if (it != checkpoints_.end() && !it->second.checkpoints.empty()) from = it->second.checkpoints.back().col;
      const size_t piece = std::max<size_t>(units - done, 2 * kCheckpointSpan);
      until = static_cast<uint32_t>(std::min<size_t>(len, from + piece));
    }
    if (Walk(line, from, until, nullptr)) states_.push_back(highlighter_->GetRangeValue());
    done += std::min(until, len) - from + 1;
  }
  return Complete();
}

void THighlightCache::Tokens(size_t line, std::vector<TTokenSpan>& out, uint32_t from, uint32_t until) {
  out.clear();
  const std::u16string_view text = model_.Line(line);
  if (text.empty()) return;
  if (!highlighter_) {
    out.push_back(TTokenSpan{0, static_cast<uint32_t>(text.size()), nullptr});
    return;
  }
  // A line scanned to its end gives its end state for free.
  if (Walk(line, from, until, &out) && states_.size() == line) states_.push_back(highlighter_->GetRangeValue());
}

}  // namespace pictara::textview

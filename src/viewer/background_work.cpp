#include "viewer/background_work.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/load_trace.h"

namespace pictara {

TBackgroundWork::TBackgroundWork(TStartConversionFunction start, TClockFunction now)
    : start_(std::move(start)), now_(std::move(now)) {
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
}

TBackgroundWork::~TBackgroundWork() { DiscardAll(); }

void TBackgroundWork::KeepNotPrepared(TPreparedKey key) {
  // Remembered, so it is not tried again on every tick; a load converts it afresh.
  TKept kept;
  kept.Key = std::move(key);
  Discard(kept.Key.FileName);
  kept_.push_back(std::move(kept));
}

void TBackgroundWork::Finish(TFinishedRender finished) {
  // An earlier result nobody took is superseded.
  if (finished_ && !finished_->Output.empty()) DeleteConverterOutput(finished_->Output);
  finished_ = std::move(finished);
}

void TBackgroundWork::Harvest() {
  if (!running_) return;
  const auto runTime = now_() - started_;
  if (!running_->Poll()) {
    if (limitMs_ == 0 || runTime < std::chrono::milliseconds(limitMs_)) return;
    // Out of time: a converter that hangs must not hold the slot until the next step.
    std::unique_ptr<TRunningConversion> late = std::move(running_);
    const std::string program = late->Plan().Program;
    late->End();
    if (runningKind_ == TBackgroundKind::Neighbour) KeepNotPrepared(std::move(runningKey_));
    else Finish({runningKind_, {}, true, false, program, runTime});
    return;
  }
  std::unique_ptr<TRunningConversion> done = std::move(running_);
  const std::string program = done->Plan().Program;
  // The converter has exited: this wait only judges what it left.
  const TConvertResult result = done->Wait(TProcessPriority::BelowNormal);
  if (runningKind_ != TBackgroundKind::Neighbour) {
    Finish({runningKind_, result.Output, false, false, program, runTime});
    return;
  }
  TKept kept;
  kept.Key = runningKey_;
  kept.Output = result.Output;
  kept.Natural = result.Natural;
  kept.Outcome = result.Cancelled        ? TPreparedOutcome::NotPrepared
                 : result.Output.empty() ? TPreparedOutcome::Failed
                                         : TPreparedOutcome::Converted;
  // A preparation is traced as an entry of its own, so that a user who wonders what the converter
  // runs beside the viewer is for can see it; one finished inside a load shows in that load's
  // entry ("taken from its preparation").
  if (!TLoadTrace::Active()) {
    TLoadTrace trace("preparation of " + kept.Key.FileName);
    const double ms = std::chrono::duration<double, std::milli>(runTime).count();
    TLoadTrace::Add(kept.Outcome == TPreparedOutcome::Converted ? "prepared in the background"
                    : kept.Outcome == TPreparedOutcome::Failed  ? "failed in the background"
                                                                : "ended in the background",
                    ms);
  }
  // A newer result for the same file replaces the older one.
  Discard(kept.Key.FileName);
  kept_.push_back(std::move(kept));
}

void TBackgroundWork::Poll() { Harvest(); }

bool TBackgroundWork::Tick(const TNeighbours& neighbours, TPreloadDirection direction,
                           const std::function<TPreparedKey(const std::string&)>& keyFor,
                           const std::function<TConvertRequest(const std::string&)>& requestFor, uint32_t limitMs) {
  Harvest();
  if (RenderRunning()) return true;
  TPreloadState state;
  state.Neighbours = neighbours;
  state.Direction = direction;
  state.Prepared = PreparedFiles();
  if (running_) state.Running = runningKey_.FileName;
  const TPreloadStep step = PlanPreload(state);
  for (const std::string& file : step.Discard) Discard(file);
  if (step.EndRunning) EndRunning();
  if (step.Start && !running_) {
    TPreparedKey key = keyFor(*step.Start);
    TConvertRequest request = requestFor(*step.Start);
    request.Priority = TProcessPriority::BelowNormal;
    std::unique_ptr<TRunningConversion> started;
    try {
      started = start_(request);
    } catch (...) {
      // A drawing that cannot even be unpacked: its load will say why.
      started.reset();
    }
    if (started) {
      running_ = std::move(started);
      runningKey_ = std::move(key);
      runningKind_ = TBackgroundKind::Neighbour;
      started_ = now_();
      limitMs_ = limitMs;
    } else {
      KeepNotPrepared(std::move(key));
    }
  }
  return running_ != nullptr;
}

bool TBackgroundWork::StartRender(TBackgroundKind kind, const TConvertRequest& request, uint32_t limitMs) {
  Harvest();
  EndRunning();
  std::unique_ptr<TRunningConversion> started = start_(request);
  if (!started) return false;
  running_ = std::move(started);
  runningKey_ = {};
  runningKind_ = kind;
  started_ = now_();
  limitMs_ = limitMs;
  return true;
}

void TBackgroundWork::EndRender() {
  if (RenderRunning()) EndRunning();
}

std::optional<TFinishedRender> TBackgroundWork::TakeFinishedRender() { return std::exchange(finished_, std::nullopt); }

TPreparedForLoad TBackgroundWork::TakeFor(const TPreparedKey& wanted) {
  Harvest();
  TPreparedForLoad taken;
  if (running_) {
    if (runningKind_ == TBackgroundKind::Neighbour && runningKey_.FileName == wanted.FileName &&
        UsePrepared(runningKey_, TPreparedOutcome::Converted, wanted) == TPreparedUse::Show) {
      taken.Running = std::move(running_);
      return taken;
    }
    EndRunning();
  }
  const auto at = std::find_if(kept_.begin(), kept_.end(),
                               [&](const TKept& k) { return k.Key.FileName == wanted.FileName; });
  if (at == kept_.end()) return taken;
  taken.Use = UsePrepared(at->Key, at->Outcome, wanted);
  if (taken.Use == TPreparedUse::Show) {
    taken.Output = std::move(at->Output);
    taken.Natural = at->Natural;
    at->Output.clear();
  }
  Discard(wanted.FileName);
  return taken;
}

void TBackgroundWork::Discard(const std::string& fileName) {
  for (auto it = kept_.begin(); it != kept_.end();) {
    if (it->Key.FileName == fileName) {
      if (!it->Output.empty()) DeleteConverterOutput(it->Output);
      it = kept_.erase(it);
    } else {
      ++it;
    }
  }
}

void TBackgroundWork::EndRunning() {
  if (!running_) return;
  std::unique_ptr<TRunningConversion> ended = std::move(running_);
  const std::string program = ended->Plan().Program;
  const auto runTime = now_() - started_;
  ended->End();
  if (runningKind_ != TBackgroundKind::Neighbour) Finish({runningKind_, {}, false, true, program, runTime});
}

void TBackgroundWork::DiscardPrepared() {
  if (running_ && runningKind_ == TBackgroundKind::Neighbour) EndRunning();
  for (TKept& k : kept_)
    if (!k.Output.empty()) DeleteConverterOutput(k.Output);
  kept_.clear();
}

void TBackgroundWork::DiscardAll() {
  EndRunning();
  DiscardPrepared();
  // What is over stays known (a probe left unanswered must be asked again), without its raster.
  if (finished_ && !finished_->Output.empty()) {
    DeleteConverterOutput(finished_->Output);
    finished_->Output.clear();
    finished_->Ended = true;
  }
}

std::vector<std::string> TBackgroundWork::PreparedFiles() const {
  std::vector<std::string> files;
  for (const TKept& k : kept_) files.push_back(k.Key.FileName);
  return files;
}

}  // namespace pictara

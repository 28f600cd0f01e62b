#include "viewer/background_work.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/load_trace.h"

namespace pictara {

TBackgroundWork::TBackgroundWork(TStartConversionFunction start) : start_(std::move(start)) {}

TBackgroundWork::~TBackgroundWork() { DiscardAll(); }

void TBackgroundWork::Harvest() {
  if (!running_ || !running_->Poll()) return;
  std::unique_ptr<TRunningConversion> done = std::move(running_);
  TKept kept;
  kept.Key = runningKey_;
  // The converter has exited: this wait only judges what it left.
  const TConvertResult result = done->Wait(TProcessPriority::BelowNormal);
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
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - runningSince_).count();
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
                           const std::function<TConvertRequest(const std::string&)>& requestFor) {
  Harvest();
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
      runningSince_ = std::chrono::steady_clock::now();
    } else {
      // Nothing could be started for it: remembered as not prepared, so it is not tried again on
      // every tick; a load converts it afresh.
      TKept kept;
      kept.Key = std::move(key);
      kept_.push_back(std::move(kept));
    }
  }
  return running_ != nullptr;
}

TPreparedForLoad TBackgroundWork::TakeFor(const TPreparedKey& wanted) {
  Harvest();
  TPreparedForLoad taken;
  if (running_) {
    if (runningKey_.FileName == wanted.FileName &&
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
  running_->End();
  running_.reset();
}

void TBackgroundWork::DiscardAll() {
  EndRunning();
  for (TKept& k : kept_)
    if (!k.Output.empty()) DeleteConverterOutput(k.Output);
  kept_.clear();
}

std::vector<std::string> TBackgroundWork::PreparedFiles() const {
  std::vector<std::string> files;
  for (const TKept& k : kept_) files.push_back(k.Key.FileName);
  return files;
}

}  // namespace pictara

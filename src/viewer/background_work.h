// The viewer's background conversions: at most one converter runs beside the viewer at a time, at
// a low priority, looked at from a timer of the viewer's window (no thread of ours). What it is
// for is its kind: preparing a neighbouring file now; other kinds share the one slot.
//
// Prepared results are kept as their converter's output files, decoded only when a load uses
// them, at most one per direction. Every output this object holds or a running converter may
// still write is deleted when it is discarded, ended or the object goes.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/convert.h"
#include "viewer/preload.h"

namespace pictara {

// What a background conversion is for.
enum class TBackgroundKind { Neighbour };

// Starts a conversion without waiting for it; null when nothing could be started.
using TStartConversionFunction = std::function<std::unique_ptr<TRunningConversion>(const TConvertRequest&)>;

// What a load gets for the file it asks for.
struct TPreparedForLoad {
  TPreparedUse Use = TPreparedUse::ConvertAfresh;
  // Show: the raster file, now the load's to delete.
  std::string Output;
  Size Natural;
  // Set when that file's preparation was still running and matches: the load waits for it as for
  // its own converter (Use is ConvertAfresh then).
  std::unique_ptr<TRunningConversion> Running;
};

class TBackgroundWork {
 public:
  explicit TBackgroundWork(TStartConversionFunction start);
  ~TBackgroundWork();
  TBackgroundWork(const TBackgroundWork&) = delete;
  TBackgroundWork& operator=(const TBackgroundWork&) = delete;

  // One look from the timer: a finished conversion's result is kept; then preparations that no
  // longer neighbour the shown file are discarded and the next one is started. `keyFor` gives the
  // key a load of a file would have now (its size, the settings, the file's stamp). Never shows
  // anything. True while a converter runs.
  bool Tick(const TNeighbours& neighbours, TPreloadDirection direction,
            const std::function<TPreparedKey(const std::string&)>& keyFor,
            const std::function<TConvertRequest(const std::string&)>& requestFor);
  // Only polls the running converter and keeps its result; starts nothing.
  void Poll();

  // For a load of `wanted.FileName`: a matching result, or the matching preparation still
  // running (handed over); anything else that runs is ended, and a result that does not match is
  // discarded.
  TPreparedForLoad TakeFor(const TPreparedKey& wanted);

  // Ends what runs and deletes every kept result (a reload at another size, a close).
  void DiscardAll();
  // Ends what runs; the kept results stay.
  void EndRunning();

  bool Running() const { return running_ != nullptr; }
  // The files with a kept result, in no particular order.
  std::vector<std::string> PreparedFiles() const;

 private:
  struct TKept {
    TPreparedKey Key;
    TPreparedOutcome Outcome = TPreparedOutcome::NotPrepared;
    std::string Output;
    Size Natural;
  };
  void Discard(const std::string& fileName);
  void Harvest();

  TStartConversionFunction start_;
  std::vector<TKept> kept_;
  std::unique_ptr<TRunningConversion> running_;
  TPreparedKey runningKey_;
  std::chrono::steady_clock::time_point runningSince_;
  TBackgroundKind runningKind_ = TBackgroundKind::Neighbour;
};

}  // namespace pictara

// Mouse-wheel deltas as whole steps, shared by every control that scrolls or zooms by the wheel.
#pragma once

#include <cstdint>

namespace pictara {

// Wheel deltas add up until they make whole notches (`notch`, 120 on Windows): small deltas of a
// fine wheel or a touchpad are kept, not lost. Steps > 0 turn up (away from the user); the rest
// keeps the sign of the turn.
struct WheelSteps {
  int32_t steps = 0;
  int32_t rest = 0;
  friend bool operator==(const WheelSteps&, const WheelSteps&) = default;
};

inline WheelSteps TakeWheelSteps(int32_t rest, int32_t delta, int32_t notch = 120) {
  const int64_t total = int64_t{rest} + delta;
  const int64_t steps = notch > 0 ? total / notch : 0;  // toward zero: the rest keeps the sign
  return {static_cast<int32_t>(steps), static_cast<int32_t>(total - steps * notch)};
}

}  // namespace pictara

// Linux: the responsive wait of a viewer's load. The Windows wait runs the thread's own message
// queue; on Linux the host's toolkit owns the event loop, so the toolkit side of the plug-in
// lends it to the converter wait here.
#pragma once

#include <cstdint>
#include <memory>

namespace pictara {

// One wait for a converter on behalf of a viewer window.
class IResponsiveWait {
 public:
  virtual ~IResponsiveWait() = default;
  // Runs the events pending for the host (painting, timers, its own work); user input is not
  // acted on. True when the user gave the load up (Esc).
  virtual bool Pump() = 0;
};

// Starts a wait for `window` (TRunControl::ResponsiveWindow); null for a window it cannot serve.
using TResponsiveWaitFactory = std::unique_ptr<IResponsiveWait> (*)(uintptr_t window);

// Installed once by the toolkit side; null (the default): the plain blocking wait.
void SetResponsiveWaitFactory(TResponsiveWaitFactory factory);

// How often the wait looks at the host's events while the converter runs.
inline constexpr uint32_t kResponsivePumpMs = 10;

}  // namespace pictara

// What the viewer knows about the Linux host's windows. Double Commander shows a plug-in in a
// viewer window of its own, or in Quick View inside its main window; both are plain top-level
// windows to the toolkit, told apart only by their caption: the main window's starts with the
// program's name (a viewer window's caption is the path of the file it shows).
#pragma once

#include <string_view>

namespace pictara {

inline constexpr std::string_view kHostProgramName = "Double Commander";

// Whether a top-level window with this caption is the host's main window, which the viewer must
// never close (Esc and Alt+X close a viewer window only).
bool IsHostMainWindowCaption(std::string_view caption);

}  // namespace pictara

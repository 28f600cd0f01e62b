/*
 * Tests a window caption for the host program's name as its prefix.
 */
#include "viewer/host_window.h"

namespace pictara {

bool IsHostMainWindowCaption(std::string_view caption) { return caption.substr(0, kHostProgramName.size()) == kHostProgramName; }

}  // namespace pictara

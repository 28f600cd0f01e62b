// Where the plug-in lives, and paths given relative to that place.
#pragma once

#include <string>

namespace pictara {

// The folder of the module this code is linked into, with its trailing separator: the plug-in
// library's own file (never the host program's), or the running program when the code is linked
// into a program (the tests, the command-line tool). Empty when the system cannot tell.
std::string ModuleFolder();

// Expands `path` against `folder` to a full path; an absolute path is only normalised ("." and
// ".." removed). Windows: `folder` also becomes the process's current directory and stays so,
// because converters started later expect to run from the plug-in's folder; if it cannot be made
// current, a relative path is still expanded against `folder`, never against whatever directory
// the host happened to be in. Linux: the current directory is left alone (it is the host's; every
// converter is started in its own working folder). Whether the file exists is not checked.
std::string ExpandPathInFolder(const std::string& folder, const std::string& path);

}  // namespace pictara

#include <windows.h>

#include <string>

#include "platform/load_trace.h"
#include "base/utf.h"

namespace pictara {

std::string TraceEnvironment(const char* name) {
  // Read from the process's environment each time (not the C runtime's copy made at start-up),
  // so a value set by the host, or by a test before it loads the plug-in, counts.
  const std::string_view ascii(name);  // our own variables' names are ASCII
  const std::wstring wideName(ascii.begin(), ascii.end());
  wchar_t value[1024];
  const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value, 1024);
  if (n == 0 || n >= 1024) return {};
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(value), n));
}

}  // namespace pictara

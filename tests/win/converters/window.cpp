// window-convert.exe: rsvg-convert as the viewer's detail renders meet it, for the tests of those
// renders. Its own options come first (the plug-in's additional arguments), the plug-in's command
// line after them:
//   --bridge EXE       the converter that does the work (the bridge to the real rsvg-convert)
//   --log FILE         appends each command line (after its own options) to FILE, one a line
//   --reject-window    a command line with --left is refused as an old rsvg-convert refuses it:
//                      a message, exit code 1, no output
//   --hold-window GO   a window render other than the 4 x 4 probe writes a few bytes of output
//                      first, then waits until the file GO exists (at most a minute) before it
//                      renders
// Everything else is handed to EXE unchanged; the exit code is EXE's.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>
#include <vector>

#include "converters/wait_for_file.h"

namespace {

std::wstring Quoted(const std::wstring& arg) {
  return arg.find_first_of(L" \t") == std::wstring::npos ? arg : L"\"" + arg + L"\"";
}

void AppendLine(const std::wstring& file, const std::wstring& line) {
  HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const int n = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n, nullptr, nullptr);
  bytes += "\r\n";
  DWORD wrote = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(h);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring bridge, log, go;
  bool reject = false;
  std::vector<std::wstring> rest;
  for (int i = 1; i < argc; ++i) {
    const std::wstring a = argv[i];
    if (a == L"--bridge" && i + 1 < argc) bridge = argv[++i];
    else if (a == L"--log" && i + 1 < argc) log = argv[++i];
    else if (a == L"--hold-window" && i + 1 < argc) go = argv[++i];
    else if (a == L"--reject-window") reject = true;
    else rest.push_back(a);
  }
  std::wstring tail, output;
  bool window = false, probe = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (!tail.empty()) tail += L" ";
    tail += Quoted(rest[i]);
    if (rest[i].rfind(L"--left", 0) == 0) window = true;
    if (rest[i] == L"--page-width=4") probe = true;
    if (rest[i] == L"-o" && i + 1 < rest.size()) output = rest[i + 1];
  }
  if (!log.empty()) AppendLine(log, tail);
  if (window && reject) {
    fwprintf(stderr, L"Unknown option --left\n");
    return 1;
  }
  if (window && !probe && !go.empty()) {
    if (!output.empty()) {
      HANDLE h = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        DWORD wrote = 0;
        WriteFile(h, "partial", 7, &wrote, nullptr);
        CloseHandle(h);
      }
    }
    pictara::testing_support::WaitForFile(go);
  }
  std::wstring command = Quoted(bridge) + L" " + tail;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(bridge.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 2;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

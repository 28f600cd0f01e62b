// What the plug-in may leave behind: its temporary files, and converters still running, on the
// Windows side and on the Linux side of the converter bridge.
#include "testbed/testbed.h"

#include <tlhelp32.h>

#include <cwctype>
#include <fstream>
#include <sstream>

namespace pictara::testbed {

namespace {

// Gives the bare names that match a FindFirstFileW pattern, without the folder and without "." and
// ".."; no match or a bad folder gives an empty list.
std::vector<std::wstring> Entries(const std::wstring& pattern) {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") found.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

// An empty folder stays empty, so a pattern built on it is taken relative to the current
// directory.
std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

}  // namespace

// True for "svg" in any case, then one or more digits, a dot and at least one more character:
// "svg12.tmp" passes, while "svg.tmp" (no digits) and "svg12." (nothing after the dot) fail.
bool IsOurTemporaryName(const std::wstring& name) {
  if (name.size() < 5 || _wcsnicmp(name.c_str(), L"svg", 3) != 0) return false;
  size_t at = 3;
  while (at < name.size() && iswdigit(name[at])) ++at;
  return at > 3 && at + 1 < name.size() && name[at] == L'.';
}

std::vector<std::wstring> OurTemporaryFiles(const std::wstring& folder) {
  std::wstring where = folder;
  if (where.empty()) {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    where = temp;
  }
  std::vector<std::wstring> ours;
  // The "svg*" pattern only narrows the search; it also matches names such as "svgfile", which
  // IsOurTemporaryName then drops.
  for (const std::wstring& name : Entries(WithSlash(where) + L"svg*"))
    if (IsOurTemporaryName(name)) ours.push_back(name);
  return ours;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) { return Entries(WithSlash(folder) + L"*"); }

std::vector<DWORD> ProcessesNamed(const std::wstring& exe) {
  std::vector<DWORD> ids;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  // Compares the bare executable name, ignoring case, so every running copy is listed.
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry))
    if (_wcsicmp(entry.szExeFile, exe.c_str()) == 0) ids.push_back(entry.th32ProcessID);
  CloseHandle(snap);
  return ids;
}

std::string UnixPathOf(const std::wstring& windowsPath) {
  using UnixNameFn = char*(__cdecl*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Outside Wine the export is missing and the result is an empty string.
  if (!unixName) return {};
  char* name = unixName(windowsPath.c_str());
  if (!name) return {};
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

std::vector<std::string> LinuxProcessesMentioning(const std::string& text) {
  // The Linux file system as Wine shows it: /proc/<pid>/cmdline holds each process's arguments,
  // separated by zero bytes.
  std::vector<std::string> found;
  const std::wstring proc = UnixPathToWindows("/proc");
  for (const std::wstring& entry : Entries(WithSlash(proc) + L"*")) {
    // Only numeric entries under /proc are processes.
    if (entry.empty() || !iswdigit(entry[0])) continue;
    std::ifstream in((WithSlash(proc) + entry + L"\\cmdline").c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string line = bytes.str();
    // A cmdline that could not be read gives an empty string and is skipped, unless `text` is
    // empty, which matches every process.
    if (line.find(text) == std::string::npos) continue;
    for (char& c : line)
      if (c == '\0') c = ' ';
    // Example: arguments "rsvg-convert\0a.svg\0" of process 123 give "123: rsvg-convert a.svg ".
    found.push_back(Narrow(entry) + ": " + line);
  }
  return found;
}

}  // namespace pictara::testbed

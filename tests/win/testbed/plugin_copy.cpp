// Fixture paths, temporary folders and private copies of the plug-in with their own settings.
#include <filesystem>
#include <fstream>

#include "testbed/testbed.h"

namespace pictara::testbed {

std::wstring UnixPathToWindows(const std::string& unixPath) {
  // Wine's own translation when it is there; otherwise its default drive for "/".
  using ToDos = wchar_t*(CDECL*)(const char*);
  // Looked up once per process; outside Wine it is null and the "Z:" fallback below is used, so
  // "/proc" becomes "Z:\proc".
  static auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos) {
    if (wchar_t* dos = toDos(unixPath.c_str())) {
      std::wstring result(dos);
      HeapFree(GetProcessHeap(), 0, dos);
      return result;
    }
  }
  std::wstring path = L"Z:" + Widen(unixPath);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring FixturePath(const std::string& relative) {
#ifdef PICTARA_FIXTURES
  std::string root = PICTARA_FIXTURES;
#else
  std::string root;
#endif
  // A root starting with '/' is a Linux path and goes through Wine; any other root, or none when
  // PICTARA_FIXTURES is undefined, only has its slashes turned, so no root gives
  // "\source\three.svg" for "source/three.svg".
  if (!root.empty() && root[0] == '/') return UnixPathToWindows(root + "/" + relative);
  std::wstring path = Widen(root + "/" + relative);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring NewTempFolder(const wchar_t* prefix) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  static unsigned counter = 0;
  // The name joins prefix, process id, tick count and a counter, e.g.
  // "pictara-plugin-412-90311-1"; when it exists the counter moves on and it tries again, while
  // any other failure gives an empty string.
  for (;;) {
    std::wstring folder = std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                          std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder + L"\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
  }
}

// A folder that is a process's current directory cannot be removed on Windows, so when the current
// directory is the folder or inside it, the process moves to the program folder first.
void StepOutOf(const std::wstring& folder) {
  if (folder.empty()) return;
  wchar_t current[32768] = {};
  const DWORD n = GetCurrentDirectoryW(32768, current);
  if (n == 0 || n >= 32768) return;
  std::wstring inside = folder;
  if (inside.back() != L'\\') inside += L'\\';
  std::wstring here(current, n);
  if (here.back() != L'\\') here += L'\\';
  // Both sides end in a backslash so that "C:\t\ab" does not count as inside "C:\t\a"; case is
  // ignored.
  if (here.size() < inside.size() || _wcsnicmp(here.c_str(), inside.c_str(), inside.size()) != 0) return;
  SetCurrentDirectoryW(ProgramFolder().c_str());
}

void RemoveTree(const std::wstring& folder) {
  if (folder.empty()) return;
  StepOutOf(folder);
  std::error_code ec;
  // Failures land in ec and are ignored, so a tree that cannot be removed stays behind.
  std::filesystem::remove_all(std::filesystem::path(folder), ec);
}

std::string QuietIni(const std::string& iniText) {
  const size_t section = iniText.find("[Setup]");
  if (section == std::string::npos) return iniText;
  std::string quiet = iniText;
  // Each background activity stays off unless the text sets its key itself.
  for (const char* key : {"CrispZoom", "PreloadNeighbours"}) {
    // A key found anywhere in the text, even in another section, counts as set.
    if (quiet.find(key) != std::string::npos) continue;
    // Each key goes right after the header line, so "[Setup]\r\nX=1" becomes
    // "[Setup]\r\nPreloadNeighbours=0\r\nCrispZoom=0\r\nX=1"; a header with no newline gets a CRLF
    // first.
    const size_t lineEnd = quiet.find('\n', section);
    const std::string line = std::string(key) + "=0\r\n";
    if (lineEnd == std::string::npos) quiet += "\r\n" + line;
    else quiet.insert(lineEnd + 1, line);
  }
  return quiet;
}

PluginCopy::PluginCopy(const std::string& iniText) : folder_(NewTempFolder(L"pictara-plugin-")) {
  std::wstring source = DefaultPluginPath();
  CopyFileW(source.c_str(), PluginPath().c_str(), FALSE);
  // Written through WriteFile, so the settings get the quiet keys; an empty text leaves the copy
  // without an ini.
  if (!iniText.empty()) WriteFile(L"Pictara.ini", iniText);
}

PluginCopy::~PluginCopy() { RemoveTree(folder_); }

std::wstring PluginCopy::PluginPath() const {
  // The name follows the build's pointer size, so a 64-bit test loads the 64-bit plug-in.
  return folder_ + (sizeof(void*) == 8 ? L"Pictara.wlx64" : L"Pictara.wlx");
}

void PluginCopy::WriteFile(const std::wstring& name, const std::string& bytes) const {
  // Only the exact name "Pictara.ini" passes through QuietIni; other files are written byte for
  // byte, replacing earlier content.
  const std::string text = name == L"Pictara.ini" ? QuietIni(bytes) : bytes;
  std::ofstream out(std::filesystem::path(folder_ + name), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace pictara::testbed

namespace pictara::testbed {

std::string IniWithConverter(const std::string& more) {
  return "[Setup]\r\nRSVGPath=" + Narrow(ProgramFolder()) + "rsvg\\rsvg-convert.exe\r\n" + more;
}

ShownViewer::ShownViewer(Plugin& plugin, const std::wstring& file, int flags, const ListerOptions& options)
    : plugin_(plugin), lister_([&] {
        ListerOptions withFile = options;
        if (withFile.file.empty()) withFile.file = file;
        return withFile;
      }()) {
  viewer_ = plugin_.ListLoadW(lister_.Handle(), file.c_str(), flags);
  if (viewer_) lister_.SetViewer(viewer_);
}

ShownViewer::~ShownViewer() { Close(); }

void ShownViewer::Close() {
  // The window may be gone already; clearing viewer_ makes a second call, as from the destructor,
  // do nothing.
  if (viewer_ && IsWindow(viewer_)) plugin_.ListCloseWindow(viewer_);
  viewer_ = nullptr;
}

HWND ShownViewer::Box() const { return ImageBoxOf(viewer_); }

bool PumpUntil(const std::function<bool()>& done, int pumpMs) {
  // Checks at most 3000 times with a pump between, then once more, so a condition met during the
  // last pump still counts.
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    PumpMessages(pumpMs);
  }
  return done();
}

void PressKey(HWND window, UINT key, std::initializer_list<int> held) {
  BYTE state[256] = {};
  for (int k : held) state[k] = 0x80;
  SetKeyboardState(state);
  // The held keys are in the thread's keyboard state while the message is handled, then cleared;
  // with Alt held the message is WM_SYSKEYDOWN, as Windows sends it.
  SendMessageW(window, (state[VK_MENU] & 0x80) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
  BYTE none[256] = {};
  SetKeyboardState(none);
}

void RightClick(HWND window) {
  SendMessageW(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  SendMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  // Shared for reading and writing so a file another handle still writes can be read; a file that
  // cannot be opened gives the same empty result as an empty file.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(h);
  return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // True only when every byte was written; CREATE_ALWAYS replaces any existing file.
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  return ok;
}

PrivateTemp::PrivateTemp(const wchar_t* prefix) : path_(NewTempFolder(prefix)) {
  for (int i = 0; i < 2; ++i) {
    const wchar_t* name = i == 0 ? L"TMP" : L"TEMP";
    wchar_t old[32768] = {};
    const DWORD n = GetEnvironmentVariableW(name, old, 32768);
    // A value that is unset or does not fit is saved as empty; both variables then name the new
    // folder, so GetTempPathW in this process returns it.
    old_[i] = std::wstring(old, n < 32768 ? n : 0);
    SetEnvironmentVariableW(name, path_.c_str());
  }
}

PrivateTemp::~PrivateTemp() {
  SetEnvironmentVariableW(L"TMP", old_[0].c_str());
  SetEnvironmentVariableW(L"TEMP", old_[1].c_str());
  RemoveTree(path_);
}

}  // namespace pictara::testbed

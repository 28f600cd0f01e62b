// Loading the plug-in as the host does.
#include <string>
#include <type_traits>

#include "kit/lister_kit.h"

namespace pictara::listerkit {

std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// Returns the running executable's folder with its trailing separator, so a name can be appended
// directly; for example C:\Tools\lister-host.exe gives C:\Tools\.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring full(path, n);
  return full.substr(0, full.find_last_of(L"\\/") + 1);
}

std::wstring DefaultPluginPath() {
  // Pointer size tells the build's bitness, so a 64-bit host looks for Pictara.wlx64 and a 32-bit
  // one for Pictara.wlx.
  return ProgramFolder() + (sizeof(void*) == 8 ? L"Pictara.wlx64" : L"Pictara.wlx");
}

// If LoadLibraryW fails, missing_ holds the reason and no exports are resolved; otherwise missing_
// collects the names of absent exports.
Plugin::Plugin(const std::wstring& path) {
  module_ = LoadLibraryW(path.c_str());
  if (!module_) {
    missing_ = "LoadLibraryW failed for " + Narrow(path) + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  // Each call casts through void* to the exact pointer type of the member it is given; the first
  // missing name adds the prefix, so two misses give "missing exports: ListLoad ListLoadNext".
  auto resolve = [this](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    if (!fn) missing_ += std::string(missing_.empty() ? "missing exports:" : "") + " " + name;
  };
  resolve(ListLoadW, "ListLoadW");
  resolve(ListLoad, "ListLoad");
  resolve(ListLoadNextW, "ListLoadNextW");
  resolve(ListLoadNext, "ListLoadNext");
  resolve(ListCloseWindow, "ListCloseWindow");
  resolve(ListGetDetectString, "ListGetDetectString");
  resolve(ListGetPreviewBitmapW, "ListGetPreviewBitmapW");
  resolve(ListGetPreviewBitmap, "ListGetPreviewBitmap");
}

Plugin::~Plugin() { Unload(); }

// Resetting module_ makes a second call, including the one from the destructor, do nothing.
void Plugin::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace pictara::listerkit

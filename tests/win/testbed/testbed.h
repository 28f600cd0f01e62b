// Test bed for the Windows tests: the stand-in host's kit (a stand-in for the host's Lister
// window, the plug-in loaded as the host loads it, pixel read-back of windows; kit/lister_kit.h
// in tools/lister-host), and a private copy of the plug-in with its own Pictara.ini.
//
// Typical use:
//
//   pictara::testbed::Plugin plugin;                       // Pictara.wlx64 / .wlx beside the test
//   pictara::testbed::ListerWindow lister({.file = path});  // caption "Lister - [path]"
//   HWND viewer = plugin.ListLoadW(lister.Handle(), path.c_str(), 0);
//   pictara::testbed::PumpMessages();                       // let posted messages arrive
//   auto shot = pictara::testbed::CaptureWindow(lister.Handle());
//   EXPECT_EQ(shot.Pixel(10, shot.height - 3), ...);
//   plugin.ListCloseWindow(viewer);
//
// Tests that need their own settings use PluginCopy: a temporary folder holding a copy of the
// plug-in and the Pictara.ini they write; Plugin(copy.PluginPath()) loads that copy (its own
// settings, read when it is loaded). Fixture files: FixturePath("topic/file.svg").
//
// Keys the viewer forwards to the host: lister.PostedKeys() after PumpMessages (or after a modal
// loop: the recording is done by a message hook, not by PumpMessages). Message boxes: keep a
// MessageBoxWatcher alive; each box is recorded and answered with OK.
//
// Program names (tests/win/CMakeLists.txt): *_focus_test programs run alone, because the keyboard
// focus follows the foreground window, which other tests' windows would take; host_*_test
// programs also link the host library to drive the viewer link in-process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/lister_kit.h"

namespace pictara::testbed {

// The plug-in, the stand-in Lister window and the pixels come from the stand-in host's kit.
using namespace pictara::listerkit;

// ---- Small helpers -----------------------------------------------------------------------------

// A file of tests/fixtures as a Windows path (the fixtures folder is given as a Linux path; Wine
// shows the Linux file system as a drive).
std::wstring FixturePath(const std::string& relative);
// A Linux path as Wine shows it to Windows programs.
std::wstring UnixPathToWindows(const std::string& unixPath);
// A fresh empty temporary folder (trailing backslash); the caller removes it.
std::wstring NewTempFolder(const wchar_t* prefix);
void RemoveTree(const std::wstring& folder);

// ---- Windows by class and caption ------------------------------------------------------------

inline std::wstring ClassOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

// The window's text: a control's caption, which is how a user (or a screen reader) finds it.
inline std::wstring TextOf(HWND w) {
  wchar_t text[512] = {};
  GetWindowTextW(w, text, 512);
  return text;
}

// Every child window below `parent`, at any depth.
inline BOOL CALLBACK AppendWindow(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}
inline std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, &AppendWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

// The viewer's image box (the zoomable picture control), or null when it has none.
inline HWND ImageBoxOf(HWND viewer) {
  for (HWND w : Descendants(viewer))
    if (ClassOf(w) == L"PictaraZoomImageBox") return w;
  return nullptr;
}

// ---- Objects of this process -------------------------------------------------------------------

// What a leak would make grow. Wine answers GetGuiResources with 0; there `gdiLive` is read from
// its handle table instead, and `gdiSlot` is the highest handle slot a burst of new objects gets
// (a leaked object keeps its slot, so the slots handed out move on).
struct ObjectCounts {
  DWORD gdi = 0, user = 0;  // GetGuiResources
  size_t windows = 0;       // this thread's windows, children included
  size_t gdiLive = 0;       // GDI objects alive in this process (0: not known)
  uintptr_t gdiSlot = 0;
};
ObjectCounts CountObjects();

// ---- Message boxes -----------------------------------------------------------------------------

// While it lives, every message box (or other standard dialog) shown on this thread is recorded and
// answered with OK at once, so that a test never waits for a person.
class MessageBoxWatcher {
 public:
  struct Box {
    HWND owner;
    std::wstring caption;
    std::wstring text;        // the message text as shown
    HICON icon;               // compare with LoadIconW(nullptr, IDI_WARNING) etc.
    int visibleButtons;
  };
  MessageBoxWatcher();
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
  const std::vector<Box>& Boxes() const { return boxes_; }

 private:
  static LRESULT CALLBACK CbtHook(int, WPARAM, LPARAM);
  HHOOK hook_ = nullptr;
  std::vector<Box> boxes_;
};

// ---- A private copy of the plug-in -------------------------------------------------------------

// A temporary folder that removes itself with everything in it.
class TempFolder {
 public:
  TempFolder() : path_(NewTempFolder(L"pictara-test-")) {}
  ~TempFolder() { RemoveTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& Path() const { return path_; }  // with trailing backslash

 private:
  std::wstring path_;
};

class PluginCopy {
 public:
  // Copies the plug-in beside the running program into a fresh temporary folder; iniText (UTF-8,
  // written as is) becomes its Pictara.ini unless empty.
  explicit PluginCopy(const std::string& iniText = "");
  ~PluginCopy();  // removes the folder; unload the plug-in first
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  const std::wstring& Folder() const { return folder_; }  // with trailing backslash
  std::wstring PluginPath() const;
  // Writes (or replaces) a file in the folder.
  void WriteFile(const std::wstring& name, const std::string& bytes) const;

 private:
  std::wstring folder_;
};

}  // namespace pictara::testbed

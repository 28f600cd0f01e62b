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
// No viewer of a test converts neighbouring files in the background unless the test asks for it:
// the Pictara.ini beside the tests' plug-in and every Pictara.ini a PluginCopy writes say
// "PreloadNeighbours=0" and "CrispZoom=0", unless the text sets that key itself (QuietIni).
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
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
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
// Removes the folder and all it holds. The plug-in leaves the process's current directory at its
// own folder when it resolves a relative path, as a host sees it, and a current directory cannot be
// removed: the process steps out of the folder first (StepOutOf), to the test program's folder.
void RemoveTree(const std::wstring& folder);
void StepOutOf(const std::wstring& folder);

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

// While it lives, every message box shown on this thread is recorded and answered at once (OK, or
// with Answer::Yes the Yes of a question), so that a test never waits for a person. The system's
// other dialogs (colour, save) are left to the test's own steps (Drive).
class MessageBoxWatcher {
 public:
  enum class Answer { Ok, Yes };
  struct Box {
    HWND owner;
    std::wstring caption;
    std::wstring text;        // the message text as shown
    HICON icon;               // compare with LoadIconW(nullptr, IDI_WARNING) etc.
    int visibleButtons;
  };
  explicit MessageBoxWatcher(Answer answer = Answer::Ok);
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
  const std::vector<Box>& Boxes() const { return boxes_; }

 private:
  static LRESULT CALLBACK CbtHook(int, WPARAM, LPARAM);
  Answer answer_;
  HHOOK hook_ = nullptr;
  std::vector<Box> boxes_;
};

// ---- A drawing on the screen -----------------------------------------------------------------

// Settings that use the real rsvg-convert (the bridge beside the tests), then `more` (keys with
// "\r\n" after each).
std::string IniWithConverter(const std::string& more = "");

// A drawing shown as the host shows it: a Lister window for the file (caption from `options.file`,
// or the file) and the viewer the plug-in made in it with ListLoadW(`flags`). The viewer is closed
// with ListCloseWindow when this goes, unless Close() or the test did so before.
class ShownViewer {
 public:
  ShownViewer(Plugin& plugin, const std::wstring& file, int flags = 0, const ListerOptions& options = {});
  ~ShownViewer();
  ShownViewer(const ShownViewer&) = delete;
  ShownViewer& operator=(const ShownViewer&) = delete;

  explicit operator bool() const { return viewer_ != nullptr; }
  HWND Viewer() const { return viewer_; }
  HWND Box() const;  // the viewer's image box
  ListerWindow& Lister() { return lister_; }
  void Close();

 private:
  Plugin& plugin_;
  ListerWindow lister_;
  HWND viewer_ = nullptr;
};

// A key pressed in `window` with the given modifiers held (WM_SYSKEYDOWN with Alt): the keyboard
// state of this thread is what the plug-in reads, so no focus is needed.
void PressKey(HWND window, UINT key, std::initializer_list<int> held = {});
// A right click on the window near its top left corner, as the mouse gives it.
void RightClick(HWND window);

// Pumps this thread's messages (the viewer's timers run among them), `pumpMs` at a time, until
// `done`; false when it never came within 3000 turns (a hang guard, not a time a test depends on).
bool PumpUntil(const std::function<bool()>& done, int pumpMs = 20);

// The whole file, or empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
// How often `what` occurs in `text` (entries of a trace or calls in a log read back).
inline size_t Occurrences(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
// Writes (or replaces) the file with exactly these bytes; false when that failed.
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);

// A fresh temporary folder given to this process as TMP and TEMP while it lives (the plug-in's
// temporary files go there); the old values come back and the folder goes at the end.
class PrivateTemp {
 public:
  explicit PrivateTemp(const wchar_t* prefix = L"pictara-temp-");
  ~PrivateTemp();
  PrivateTemp(const PrivateTemp&) = delete;
  PrivateTemp& operator=(const PrivateTemp&) = delete;
  const std::wstring& Path() const { return path_; }  // with trailing backslash

 private:
  std::wstring path_;
  std::wstring old_[2];
};

// ---- What the plug-in leaves behind ----------------------------------------------------------

// Named like the plug-in's temporary files: "svg", digits, "." and an extension.
bool IsOurTemporaryName(const std::wstring& name);
// The plug-in's temporary files in `folder` (empty: the system's temporary folder, as TMP/TEMP
// give it now).
std::vector<std::wstring> OurTemporaryFiles(const std::wstring& folder = {});
// Every entry of the folder (files and folders, "." and ".." left out).
std::vector<std::wstring> FilesIn(const std::wstring& folder);
// Windows processes running the program of that name ("slow-convert.exe").
std::vector<DWORD> ProcessesNamed(const std::wstring& exe);
// A Windows path as Linux sees it (empty when not under Wine).
std::string UnixPathOf(const std::wstring& windowsPath);
// Linux processes whose command line contains `text` (a Linux path, say), each as
// "pid: arguments": the Linux side of the converter bridge, which a test checks for converters
// left running as it checks the Windows side.
std::vector<std::string> LinuxProcessesMentioning(const std::string& text);

// ---- Menus and modal windows, driven by their events -----------------------------------------

// A user's steps through menus and modal windows (the system's dialogs and message boxes, our own
// modal windows), taken inside their modal loops as things happen there: while Drive runs,
// thread hooks give it a turn whenever a menu or dialog loop of this thread handles a message
// (WH_MSGFILTER), a window of the thread is activated (WH_CBT), or a menu has been filled for
// showing, a window shown, activated or focused, or a loop has gone idle (WH_CALLWNDPROCRET). Each turn
// tries the next step; a step returns true when it has acted, false when what it needs is not
// there yet. No timer paces the steps and windows are looked up on this thread only.
using UiStep = std::function<bool()>;

// Runs `action` (which opens a menu or a modal window and returns when it has closed) while the
// steps are taken in order; true when every step was taken. A watchdog closes whatever is still
// open after `limitMs` (the drive then fails): a failing test ends instead of waiting for a person.
bool Drive(const std::function<void()>& action, std::vector<UiStep> steps, int limitMs = 30000);

// True while the step runs from a modal loop's own message handling: the window that runs the
// loop has finished opening (its focus is set, its first paint is on the way).
bool InModalLoop();
// The window of this thread that was given the keyboard focus last during the drive. Unlike
// GetFocus, which is null while another program's window is in front, it tells where the plug-in
// put the focus whatever other programs on the desktop do.
HWND LastFocused();
// The menu filled for showing most recently during the drive (a submenu once it has opened).
HMENU ShownMenu();
// Chooses the item of the shown menu that runs `command` with the arrow keys and Enter, as a user
// does; its position is read from the menu itself. A command the menu lacks fails the drive.
UiStep ChooseMenuCommand(UINT command);
// Opens the shown menu's submenu with the arrow keys (Down to its item, then Right).
UiStep OpenSubmenu();
// What a menu showed: its items and those of its (first) submenu as they stand, as MenuTexts
// gives them.
struct MenuSeen {
  std::vector<std::wstring> items;
  std::vector<std::wstring> submenu;
};
// Reads a menu once it is on the screen: `level` 0 is the first menu the drive shows, 1 the
// submenu opened from it.
UiStep ReadMenu(MenuSeen* seen, size_t level = 0);
// Ends the menu (with its submenus).
UiStep CloseMenu();
// Ends any menu and cancels or closes the modal windows of this thread.
void CancelModalWindows();

// The items of a menu in order: the caption ("text\tshortcut"), "|g" appended when greyed and "|c"
// when checked, "-" for a separator.
std::vector<std::wstring> MenuTexts(HMENU menu);
// Top-level windows of this thread (menus and dialogs among them).
std::vector<HWND> ThreadWindows();
// A visible top-level window of this thread with the class name, or null.
HWND ShownWindow(const wchar_t* cls);
// The visible menu window of this thread that shows `menu`, or null.
HWND MenuWindowOf(HMENU menu);

// ---- Message-filter hooks ------------------------------------------------------------------------

// While it lives, a message-filter hook (WH_MSGFILTER) on this thread counts the messages a modal
// loop offers as a dialog's loop does (CallMsgFilterW with MSGF_DIALOGBOX), by the class of the
// top-level window each is for. `swallow`, when set, picks messages the hook takes: the loop must
// then leave them alone. One watcher at a time.
class MessageFilterWatcher {
 public:
  MessageFilterWatcher();
  ~MessageFilterWatcher();
  MessageFilterWatcher(const MessageFilterWatcher&) = delete;
  MessageFilterWatcher& operator=(const MessageFilterWatcher&) = delete;
  int DialogMessagesFor(const std::wstring& topLevelClass) const;
  std::function<bool(const MSG&)> swallow;

 private:
  static LRESULT CALLBACK Hook(int, WPARAM, LPARAM);
  HHOOK hook_ = nullptr;
  std::vector<std::pair<std::wstring, int>> counts_;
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

// The settings text with "PreloadNeighbours=0" and "CrispZoom=0" at the top of its [Setup]
// section, each unless it names that key already; a text without that section stays as it is.
std::string QuietIni(const std::string& iniText);

class PluginCopy {
 public:
  // Copies the plug-in beside the running program into a fresh temporary folder; iniText (UTF-8,
  // written as is, after QuietIni) becomes its Pictara.ini unless empty.
  explicit PluginCopy(const std::string& iniText = "");
  ~PluginCopy();  // removes the folder; unload the plug-in first
  PluginCopy(const PluginCopy&) = delete;
  PluginCopy& operator=(const PluginCopy&) = delete;

  const std::wstring& Folder() const { return folder_; }  // with trailing backslash
  std::wstring PluginPath() const;
  // Writes (or replaces) a file in the folder; "Pictara.ini" goes through QuietIni.
  void WriteFile(const std::wstring& name, const std::string& bytes) const;

 private:
  std::wstring folder_;
};

}  // namespace pictara::testbed

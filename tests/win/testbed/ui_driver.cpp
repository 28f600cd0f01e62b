// Driving menus and modal windows by their events: thread hooks give the driver a turn whenever
// a modal loop of this thread does something, and each turn tries the next step.
#include <algorithm>

#include "testbed/testbed.h"

namespace pictara::testbed {

namespace {

// The one drive in progress on this thread (drives do not nest: a step never starts another).
struct DriveState {
  std::vector<UiStep> steps;
  size_t next = 0;
  bool inStep = false;
  bool timedOut = false;
  bool failed = false;  // a step found the window it acts on without what it looks for
  bool inLoop = false;  // this turn comes from a modal loop handling a message
  HWND focused = nullptr;  // the window of this thread that was given the keyboard focus last
  std::vector<HMENU> menus;  // menus filled for showing, in order (a submenu after its parent)
  std::vector<HHOOK> hooks;
};
DriveState* g_drive = nullptr;

HHOOK HookOf(int index) { return g_drive && index < static_cast<int>(g_drive->hooks.size()) ? g_drive->hooks[index] : nullptr; }

// Takes every step that can be taken now, in order; a step not ready yet waits for the next turn.
void TakeSteps() {
  if (!g_drive || g_drive->inStep || g_drive->timedOut) return;
  g_drive->inStep = true;
  while (g_drive->next < g_drive->steps.size() && g_drive->steps[g_drive->next]()) ++g_drive->next;
  g_drive->inStep = false;
}

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
  return TRUE;
}

// Something in a menu's or a dialog's own loop: the system's dialogs, message boxes and menus
// call the filter for every message, and so do our own modal windows.
LRESULT CALLBACK MessageFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  if ((code == MSGF_MENU || code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && g_drive && !g_drive->inLoop) {
    g_drive->inLoop = true;
    TakeSteps();
    if (g_drive) g_drive->inLoop = false;
  }
  return CallNextHookEx(HookOf(0), code, wParam, lParam);
}

// A window of this thread is being activated: a dialog or a modal window has just opened.
LRESULT CALLBACK ActivationHook(int code, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallNextHookEx(HookOf(1), code, wParam, lParam);
  if (code == HCBT_ACTIVATE) TakeSteps();
  return result;
}

// A menu has been filled for showing (the viewer fills its submenu only then), a window has been
// shown, activated or given the focus, or a dialog's or menu's loop has gone idle.
LRESULT CALLBACK AfterMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && g_drive) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    switch (call->message) {
      case WM_INITMENUPOPUP:
        g_drive->menus.push_back(reinterpret_cast<HMENU>(call->wParam));
        TakeSteps();
        break;
      case WM_SETFOCUS:
        g_drive->focused = call->hwnd;
        TakeSteps();
        break;
      case WM_SHOWWINDOW:
      case WM_ACTIVATE:
      case WM_ENTERIDLE:
        TakeSteps();
        break;
      default:
        break;
    }
  }
  return CallNextHookEx(HookOf(2), code, wParam, lParam);
}

// The failure guard: when a drive has not got through in time, whatever it left open is closed,
// so that a failing test fails instead of waiting for a person. It never decides a pass.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_drive || g_drive->timedOut) return;
  g_drive->timedOut = true;
  CancelModalWindows();
}

}  // namespace

bool Drive(const std::function<void()>& action, std::vector<UiStep> steps, int limitMs) {
  DriveState state;
  state.steps = std::move(steps);
  DriveState* const outer = g_drive;
  g_drive = &state;
  const DWORD thread = GetCurrentThreadId();
  state.hooks.push_back(SetWindowsHookExW(WH_MSGFILTER, MessageFilterHook, nullptr, thread));
  state.hooks.push_back(SetWindowsHookExW(WH_CBT, ActivationHook, nullptr, thread));
  state.hooks.push_back(SetWindowsHookExW(WH_CALLWNDPROCRET, AfterMessageHook, nullptr, thread));
  const UINT_PTR watchdog = SetTimer(nullptr, 0, static_cast<UINT>(limitMs), &Watchdog);
  TakeSteps();  // steps that need nothing opened yet
  action();
  // What the action's modal loops left posted (a step's Enter, a close) is handled before the
  // drive ends, and a step that waits for the state after the loops gets its turn.
  PumpMessages();
  TakeSteps();
  KillTimer(nullptr, watchdog);
  for (HHOOK hook : state.hooks)
    if (hook) UnhookWindowsHookEx(hook);
  g_drive = outer;
  return !state.timedOut && !state.failed && state.next == state.steps.size();
}

HWND LastFocused() { return g_drive ? g_drive->focused : nullptr; }

bool InModalLoop() { return g_drive && g_drive->inLoop; }

HMENU ShownMenu() { return g_drive && !g_drive->menus.empty() ? g_drive->menus.back() : nullptr; }

std::vector<HWND> ThreadWindows() {
  std::vector<HWND> all;
  EnumThreadWindows(GetCurrentThreadId(), &CollectTopLevel, reinterpret_cast<LPARAM>(&all));
  return all;
}

HWND ShownWindow(const wchar_t* cls) {
  for (HWND w : ThreadWindows())
    if (IsWindowVisible(w) && ClassOf(w) == cls) return w;
  return nullptr;
}

HWND MenuWindowOf(HMENU menu) {
  if (!menu) return nullptr;
  for (HWND w : ThreadWindows())
    if (ClassOf(w) == L"#32768" && IsWindowVisible(w) &&
        reinterpret_cast<HMENU>(SendMessageW(w, 0x01E1 /* MN_GETHMENU */, 0, 0)) == menu)
      return w;
  return nullptr;
}

std::vector<std::wstring> MenuTexts(HMENU menu) {
  std::vector<std::wstring> out;
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 128;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    if (info.fType & MFT_SEPARATOR) {
      out.push_back(L"-");
      continue;
    }
    std::wstring item = text;
    if (info.fState & MFS_DISABLED) item += L"|g";
    if (info.fState & MFS_CHECKED) item += L"|c";
    out.push_back(item);
  }
  return out;
}

namespace {

// The arrow-key presses that walk from "nothing selected" to the item at `position` (separators
// are skipped by the keys).
int DownsTo(HMENU menu, int position) {
  int downs = 0;
  for (int i = 0; i <= position; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    if (!(info.fType & MFT_SEPARATOR)) ++downs;
  }
  return downs;
}

// The position of the item that runs `command` or (with `submenu`) opens a submenu.
int PositionOf(HMENU menu, UINT command, bool submenu) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    if (submenu ? GetSubMenu(menu, i) != nullptr : GetMenuItemID(menu, i) == command) return i;
  }
  return -1;
}

}  // namespace

UiStep ChooseMenuCommand(UINT command) {
  return [command] {
    HMENU menu = ShownMenu();
    HWND popup = MenuWindowOf(menu);
    if (!popup) return false;
    const int position = PositionOf(menu, command, false);
    if (position < 0) {  // not in this menu: the drive fails
      g_drive->failed = true;
      EndMenu();
      return true;
    }
    // A submenu opened with the keys starts with its first item selected.
    const bool startsSelected = GetMenuState(menu, 0, MF_BYPOSITION) & MF_HILITE;
    const int downs = DownsTo(menu, position) - (startsSelected ? 1 : 0);
    for (int i = 0; i < downs; ++i) PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    return true;
  };
}

UiStep OpenSubmenu() {
  return [] {
    HMENU menu = ShownMenu();
    HWND popup = MenuWindowOf(menu);
    if (!popup) return false;
    const int position = PositionOf(menu, 0, true);
    if (position < 0) {
      g_drive->failed = true;
      EndMenu();
      return true;
    }
    for (int i = 0, downs = DownsTo(menu, position); i < downs; ++i) PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);
    return true;
  };
}

UiStep ReadMenu(MenuSeen* seen, size_t level) {
  return [seen, level] {
    if (!g_drive || g_drive->menus.size() <= level) return false;
    HMENU menu = g_drive->menus[level];
    if (!MenuWindowOf(menu)) return false;
    seen->items = MenuTexts(menu);
    seen->submenu.clear();
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (HMENU sub = GetSubMenu(menu, i)) {
        seen->submenu = MenuTexts(sub);
        break;
      }
    return true;
  };
}

UiStep CloseMenu() {
  return [] {
    EndMenu();
    return true;
  };
}

void CancelModalWindows() {
  EndMenu();
  for (HWND w : ThreadWindows()) {
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
    const std::wstring cls = ClassOf(w);
    if (cls == L"#32770") PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
    else if (GetWindow(w, GW_OWNER) && !IsWindowEnabled(GetWindow(w, GW_OWNER))) PostMessageW(w, WM_CLOSE, 0, 0);
  }
}

}  // namespace pictara::testbed

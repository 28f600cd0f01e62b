// The message-filter hook of MessageFilterWatcher.
#include "testbed/testbed.h"

namespace pictara::testbed {

namespace {
// The hook reaches its watcher through this one pointer, so only the most recently made watcher
// counts, and none does after it is destroyed.
MessageFilterWatcher* g_watcher = nullptr;
}  // namespace

MessageFilterWatcher::MessageFilterWatcher() {
  g_watcher = this;
  hook_ = SetWindowsHookExW(WH_MSGFILTER, &Hook, nullptr, GetCurrentThreadId());
}

MessageFilterWatcher::~MessageFilterWatcher() {
  if (hook_) UnhookWindowsHookEx(hook_);
  g_watcher = nullptr;
}

int MessageFilterWatcher::DialogMessagesFor(const std::wstring& topLevelClass) const {
  for (const auto& [cls, n] : counts_)
    if (cls == topLevelClass) return n;
  return 0;
}

LRESULT CALLBACK MessageFilterWatcher::Hook(int code, WPARAM wParam, LPARAM lParam) {
  // Only messages from a dialog's modal loop are counted; those without a window are counted under
  // an empty class name.
  if (code == MSGF_DIALOGBOX && g_watcher && lParam) {
    const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    const std::wstring cls = root ? ClassOf(root) : std::wstring();
    bool counted = false;
    for (auto& [name, n] : g_watcher->counts_)
      if (name == cls) {
        ++n;
        counted = true;
      }
    if (!counted) g_watcher->counts_.emplace_back(cls, 1);
    // Returning TRUE tells the loop the message was handled, so it is neither translated nor
    // dispatched.
    if (g_watcher->swallow && g_watcher->swallow(msg)) return TRUE;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace pictara::testbed

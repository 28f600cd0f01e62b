// The stand-in converters wait for the test's "go" file: woken by the folder's change
// notification, not by polling, with a generous limit so that a test that never says "go" ends.
#pragma once

#include <windows.h>

#include <string>

namespace pictara::testing_support {

inline bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// True once `path` exists; false when it did not appear within `limitMs`.
inline bool WaitForFile(const std::wstring& path, DWORD limitMs = 60000) {
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
  HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  const DWORD start = GetTickCount();
  bool found = FileExists(path);
  while (!found && change != INVALID_HANDLE_VALUE) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= limitMs || WaitForSingleObject(change, limitMs - spent) != WAIT_OBJECT_0) break;
    found = FileExists(path);
    if (!found && !FindNextChangeNotification(change)) break;
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  return found || FileExists(path);
}

}  // namespace pictara::testing_support

// The exported Lister functions of the Linux library, in the host's C calling convention: wide
// strings are UTF-16 (char16_t), narrow ones UTF-8, window handles are QWidget pointers. No C++
// exception leaves this file, and nothing happens unless the host runs a Qt 5 QApplication (a
// host built on another toolkit would crash on our widgets).
#include <QApplication>
#include <QWidget>

#include <string>

#include "base/utf.h"
#include "host/detect_string.h"
#include "host/viewer_link_qt.h"
#include "render/temp_name.h"
#include "settings/settings.h"

#define PICTARA_EXPORT extern "C" __attribute__((visibility("default")))

namespace pictara {
namespace {

std::string FromUtf16(const char16_t* text) {
  return Utf16ToUtf8(std::u16string_view(text, std::char_traits<char16_t>::length(text)));
}

// A Qt 5 QApplication exists; at the first call the library also sets itself up (settings, the
// random source of temporary names).
bool HostReady() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  if (QT_VERSION_MAJOR != 5 || !QString::fromLatin1(qVersion()).startsWith(QLatin1String("5."))) return false;
  static const bool started = [] {
    SeedRandom();
    try {
      LoadSettings();
    } catch (...) {
      // The defaults stay; the host must be able to use the plug-in anyway.
    }
    return true;
  }();
  return started;
}

void* Load(void* ParentWin, const std::string& file) {
  if (!HostReady() || !ParentWin) return nullptr;
  return reinterpret_cast<void*>(CreateViewerQt(static_cast<QWidget*>(ParentWin), file));
}

}  // namespace
}  // namespace pictara

using namespace pictara;

PICTARA_EXPORT void* ListLoad(void* ParentWin, char* FileToLoad, int /*ShowFlags*/) {
  try {
    return FileToLoad ? Load(ParentWin, FileToLoad) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

PICTARA_EXPORT void* ListLoadW(void* ParentWin, char16_t* FileToLoad, int /*ShowFlags*/) {
  try {
    return FileToLoad ? Load(ParentWin, FromUtf16(FileToLoad)) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

PICTARA_EXPORT int ListLoadNext(void* /*ParentWin*/, void* PluginWin, char* FileToLoad, int /*ShowFlags*/) {
  try {
    if (!FileToLoad || !HostReady()) return 1;
    return LoadNextIntoViewerQt(reinterpret_cast<uintptr_t>(PluginWin), FileToLoad) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

PICTARA_EXPORT int ListLoadNextW(void* /*ParentWin*/, void* PluginWin, char16_t* FileToLoad, int /*ShowFlags*/) {
  try {
    if (!FileToLoad || !HostReady()) return 1;
    return LoadNextIntoViewerQt(reinterpret_cast<uintptr_t>(PluginWin), FromUtf16(FileToLoad)) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

PICTARA_EXPORT void ListCloseWindow(void* ListWin) {
  if (HostReady()) CloseViewerQt(reinterpret_cast<uintptr_t>(ListWin));
}

// This host's Edit menu sends its Copy here (the Windows libraries have no such export).
PICTARA_EXPORT int ListSendCommand(void* ListWin, int Command, int /*Parameter*/) {
  if (!HostReady()) return 1;  // LISTPLUGIN_ERROR
  SendCommandToViewerQt(reinterpret_cast<uintptr_t>(ListWin), Command);
  return 0;  // LISTPLUGIN_OK
}

PICTARA_EXPORT void ListGetDetectString(char* DetectString, int maxlen) { CopyDetectString(DetectString, maxlen); }

// This host hands over a structure larger than the one the interface describes (its path buffer
// is longer), so the size is not checked; the settings file stays ours, so nothing is taken
// from it.
PICTARA_EXPORT void ListSetDefaultParams(void* /*dps*/) {}

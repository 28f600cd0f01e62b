// Linux: the settings file's place (settings_places.h), and a colour writer that edits the file
// text itself (there is no system INI writer).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/module.h"
#include "settings/settings.h"
#include "settings/settings_places.h"

namespace pictara {

namespace {

TSettingsPlaces CurrentPlaces() {
  TSettingsPlaces places;
  places.UserFile = UserSettingsFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  places.UserFileExists = !places.UserFile.empty() && FileExists(places.UserFile);
  const std::string folder = ModuleFolder();
  places.BesideFile = folder + kSettingsFileName;
  places.BesideFolderWritable = !folder.empty() && access(folder.c_str(), W_OK) == 0;
  return places;
}

void WriteColorSettings(const TSettings& settings, const std::string& iniFileName, const std::string& startFrom) {
  try {
    const std::string old = ReadFileBytes(startFrom).value_or(std::string());
    const std::string text = SetIniKeys(old, kSettingsSection, ColorSettingsEntries(settings));
    // Written beside the file and renamed over it, so a failed write never leaves the user's
    // settings half written.
    const std::string temp = iniFileName + ".tmp" + std::to_string(getpid());
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.close();
      if (!out) {
        std::remove(temp.c_str());
        return;
      }
    }
    if (std::rename(temp.c_str(), iniFileName.c_str()) != 0) std::remove(temp.c_str());
  } catch (...) {
    // The colours stay as chosen in memory; a settings file that cannot be written is no error.
  }
}

}  // namespace

void SaveColorSettings(const TSettings& settings, const std::string& iniFileName) {
  WriteColorSettings(settings, iniFileName, iniFileName);
}

std::string SettingsFileName() { return SettingsFileToRead(CurrentPlaces()); }

void SaveColorSettings() {
  const TColorSettingsWrite write = ColorSettingsTarget(CurrentPlaces());
  if (write.Target != write.StartFrom) {
    // The user's first own settings file: its folder may not exist yet.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(write.Target).parent_path(), ec);
  }
  WriteColorSettings(Settings(), write.Target, write.StartFrom);
}

}  // namespace pictara

/*
 * Works out the Linux settings files: the user's file is built from the environment, the file read
 * is the user's when it exists and otherwise the one beside the library, and the colour writer
 * gets a target and a starting text.
 */
#include "settings/settings_places.h"

#include "settings/settings.h"

namespace pictara {

std::string UserSettingsFile(const char* xdgConfigHome, const char* home) {
  std::string folder;
  if (xdgConfigHome && xdgConfigHome[0] == '/') {
    folder = xdgConfigHome;
  } else if (home && home[0] != '\0') {
    folder = std::string(home);
    if (folder.back() != '/') folder += '/';
    folder += ".config";
  } else {
    return {};
  }
  // The separator is added after an XDG folder too, so "/cfg" and "/cfg/" both give
  // "/cfg/pictara/Pictara.ini".
  if (folder.back() != '/') folder += '/';
  return folder + kSettingsSubfolder + "/" + kSettingsFileName;
}

std::string SettingsFileToRead(const TSettingsPlaces& places) {
  return places.UserFileExists && !places.UserFile.empty() ? places.UserFile : places.BesideFile;
}

TColorSettingsWrite ColorSettingsTarget(const TSettingsPlaces& places) {
  const std::string read = SettingsFileToRead(places);
  // The write moves to the user's file only when the file read is the one beside the library and
  // its folder cannot be written.
  if (read == places.BesideFile && !places.BesideFolderWritable && !places.UserFile.empty())
    return {places.UserFile, read};
  return {read, read};
}

}  // namespace pictara

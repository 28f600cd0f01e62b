// Where the settings file lives on Linux, where a plug-in library may be installed for one user
// (a folder of their own) or for everybody (a system folder nobody but the administrator writes).
//
// Read: "$XDG_CONFIG_HOME/pictara/Pictara.ini" (by default "~/.config/pictara/Pictara.ini") when
// it exists, else "Pictara.ini" beside the library.
// Colour writer: the file that was read; but when that is the file beside the library and its
// folder cannot be written, the user's file instead, which then starts as a copy of the file read
// (so the other keys of a system-wide file still apply once the user's file is the one read).
#pragma once

#include <string>

namespace pictara {

inline constexpr char kSettingsSubfolder[] = "pictara";

// The user's settings file from the two environment variables (null: not set). XDG_CONFIG_HOME
// counts only when it is an absolute path; empty when neither gives a folder.
std::string UserSettingsFile(const char* xdgConfigHome, const char* home);

struct TSettingsPlaces {
  std::string UserFile;           // UserSettingsFile; may be empty
  bool UserFileExists = false;
  std::string BesideFile;         // "Pictara.ini" beside the library
  bool BesideFolderWritable = false;
};

std::string SettingsFileToRead(const TSettingsPlaces& places);

// What the colour writer does: edit `Target`, starting from the text of `StartFrom`.
struct TColorSettingsWrite {
  std::string Target;
  std::string StartFrom;
  friend bool operator==(const TColorSettingsWrite&, const TColorSettingsWrite&) = default;
};
TColorSettingsWrite ColorSettingsTarget(const TSettingsPlaces& places);

}  // namespace pictara

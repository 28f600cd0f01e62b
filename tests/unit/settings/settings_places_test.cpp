/*
 * Tests the pure rules that pick the settings file: where the user's own file lives given
 * XDG_CONFIG_HOME and HOME, which file is read, and which file a colour change writes to and
 * starts from. Every input is passed in, so neither the environment nor the disk is touched.
 */
#include "settings/settings_places.h"

#include <gtest/gtest.h>

namespace pictara {
namespace {

TEST(SettingsPlaces, UserFileFromTheEnvironment) {
  struct Case {
    const char* name;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // An XDG folder counts only when it is absolute and non-empty. Otherwise HOME/.config is used,
  // and when neither is usable the answer is empty.
  const Case kCases[] = {
      {"XDG folder", "/cfg", "/home/u", "/cfg/pictara/Pictara.ini"},
      {"XDG folder with slash", "/cfg/", "/home/u", "/cfg/pictara/Pictara.ini"},
      {"no XDG: home", nullptr, "/home/u", "/home/u/.config/pictara/Pictara.ini"},
      {"empty XDG: home", "", "/home/u/", "/home/u/.config/pictara/Pictara.ini"},
      // A relative XDG_CONFIG_HOME is invalid and ignored, as the convention says.
      {"relative XDG: home", "cfg", "/home/u", "/home/u/.config/pictara/Pictara.ini"},
      {"neither", nullptr, nullptr, ""},
      {"relative XDG, no home", "cfg", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UserSettingsFile(c.xdg, c.home), c.expected);
  }
}

TEST(SettingsPlaces, FileReadAndColourWriterTarget) {
  const std::string user = "/home/u/.config/pictara/Pictara.ini";
  const std::string beside = "/usr/lib/pictara/Pictara.ini";
  struct Case {
    const char* name;
    TSettingsPlaces places;
    std::string read;
    TColorSettingsWrite write;
  };
  // Each write pair reads as the file written and the file it starts from. The user's file wins
  // once it exists; otherwise the file beside the library is used when that folder is writable.
  const Case kCases[] = {
      {"user file exists", {user, true, beside, true}, user, {user, user}},
      {"user file exists, library folder read-only", {user, true, beside, false}, user, {user, user}},
      {"installed for one user", {user, false, beside, true}, beside, {beside, beside}},
      // A system-wide install: the first colour change makes the user's file, from the system's.
      {"system-wide install", {user, false, beside, false}, beside, {user, beside}},
      {"no user folder known", {"", false, beside, false}, beside, {beside, beside}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SettingsFileToRead(c.places), c.read);
    EXPECT_EQ(ColorSettingsTarget(c.places), c.write);
  }
}

}  // namespace
}  // namespace pictara

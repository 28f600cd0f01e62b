#include "viewer/host_window.h"

#include <gtest/gtest.h>

namespace pictara {
namespace {

TEST(HostWindow, OnlyTheMainWindowsCaptionMarksIt) {
  struct Case {
    const char* caption;
    bool main;
  } const kCases[] = {
      {"Double Commander", true},
      {"Double Commander - ROOT PRIVILEGES", true},
      {"Double Commander 1.0.10 beta", true},
      // Viewer windows: the file's path, even one whose folder has the program's name.
      {"/tmp/files/shapes.svg", false},
      {"/home/u/Double Commander/a.svg", false},
      {"", false},
      {"Double Comm", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(IsHostMainWindowCaption(c.caption), c.main);
  }
}

}  // namespace
}  // namespace pictara

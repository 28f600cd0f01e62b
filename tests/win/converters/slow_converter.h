// A test with its own copy of the slow converter (slow-convert.exe) as the plug-in's renderer: it
// writes a few bytes of output if asked, waits for the file "go" in the test's temporary folder,
// then writes a real picture. Shared by the wait tests and the wait's timing program.
#pragma once

#include <windows.h>

#include <string>

#include "converters/support.h"
#include "testbed/testbed.h"

namespace pictara::testing_support {

class SlowConverterTest : public PrivateTempTest {
 protected:
  void SetUp() override {
    PrivateTempTest::SetUp();
    go_ = Folder() + "go";
    converter_ = OwnCopyOf("slow-convert.exe");
    exe_ = Wide(ExtractFileName(converter_));
  }
  void TearDown() override {
    WriteFileBytes(go_, "");  // whatever still waits may end now
    EXPECT_TRUE(WaitUntilGone(exe_.c_str()));
    DeleteFileName(go_);
    PrivateTempTest::TearDown();
  }

  // Settings whose converter is our copy; with `partialFirst` it writes a few bytes of output
  // before it waits. Its picture is `picture` (a small one unless given).
  std::string SlowIni(bool partialFirst, const std::string& moreIni = "", const std::wstring& pictureFile = {}) const {
    const std::string picture = Narrow(pictureFile.empty() ? testbed::FixturePath("raster/rgba.png") : pictureFile);
    return "[Setup]\r\nRSVGPath=" + converter_ + "\r\nRSVGAdditionalCmd=" +
           (partialFirst ? "--write-output " : "") + "--wait-for \"" + go_ + "\" --then-copy \"" +
           picture + "\"\r\n" + moreIni;
  }

  // Our converter has started and (with `withOutput`) written its first bytes; polled every 5 ms.
  // The limit is only a hang guard: a loaded machine has been seen to need more than 10 s for
  // this. When it gives up, it says which half it never saw.
  bool ConverterWaiting(bool withOutput) const {
    const DWORD start = GetTickCount();
    bool running = false;
    int outputs = 0;
    while (GetTickCount() - start < 60000) {
      running = ProcessRunning(exe_.c_str());
      outputs = withOutput ? OutputsOfOurs() : 0;
      if (running && (!withOutput || outputs > 0)) return true;
      Sleep(5);
    }
    ADD_FAILURE() << "after 60 s: converter " << (running ? "running" : "not running") << ", outputs " << outputs;
    return false;
  }

  int OutputsOfOurs() const { return static_cast<int>(testbed::OurTemporaryFiles(Wide(Folder())).size()); }

  // A real press and release of Esc, as from the keyboard.
  static void PressEscape() {
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
  }

  std::string go_, converter_;
  std::wstring exe_;
};

}  // namespace pictara::testing_support

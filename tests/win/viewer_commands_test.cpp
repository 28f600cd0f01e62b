// The viewer's dialog and clipboard commands through the real plug-in, the real converter and the
// system's own dialogs, driven as a user drives them: the context menu opened with the right
// mouse button, its item chosen with the arrow keys and Enter, the dialogs found on the screen and
// their buttons pressed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/image_codec.h"
#include "viewer/popup_menu.h"
#include "testbed/testbed.h"

namespace tb = pictara::testbed;

namespace {

using tb::ClassOf;
using tb::TextOf;

// 100 x 50: opaque blue at x 0..49, y 0..39; half-transparent red at x 50..99, y 0..39; the rows
// 40..49 transparent.
const std::wstring kDrawing = tb::FixturePath("viewer/half_transparent100x50.svg");
const std::wstring kWide = tb::FixturePath("viewer/wide2000x1000.svg");
const wchar_t kSizeDialogClassName[] = L"PictaraSizeDialog";

using tb::ShownWindow;

// Every child window below `parent`, in creation order.
std::vector<HWND> ChildrenOf(HWND parent) { return tb::Descendants(parent); }

std::string ReadText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

using tb::IniWithConverter;

// Screenshots for a person to look at, only when PICTARA_SCREENSHOT_DIR names a folder.
void KeepScreenshot(HWND window, const std::wstring& name) {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"PICTARA_SCREENSHOT_DIR", dir, MAX_PATH)) return;
  tb::SavePng(tb::CaptureWindow(window), std::wstring(dir) + L"\\" + name +
                                             (sizeof(void*) == 8 ? L"-64.png" : L"-32.png"));
}

// ---- The user at work ----------------------------------------------------------------------------
// The menu is opened with the right mouse button and its item chosen with the arrow keys and
// Enter; the dialogs that follow are answered by the steps of tb::Drive inside their own loops.
// Message boxes (the error report, the save dialog's question before it replaces a file) are
// recorded and answered by the watcher: Yes to a question, OK otherwise.

void RightClick(HWND viewer) { tb::RightClick(tb::ImageBoxOf(viewer)); }

// Posted, so that a box the press opens (the question before replacing a file) runs its loop
// outside this step.
void Press(HWND dialog, int buttonId) { PostMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0); }

// The system's colour dialog, fully open: its red, green and blue boxes.
constexpr int kColorRed = 706, kColorGreen = 707, kColorBlue = 708;

struct ColourDialogSeen {
  bool shown = false;
  bool ownedByLister = false;
  int red = -1, green = -1, blue = -1;
};

// Reads the colour the dialog starts with, types `rgb` (when given) and presses OK or Cancel.
std::function<bool()> AnswerColourDialog(ColourDialogSeen& seen, HWND lister, bool ok, COLORREF rgb) {
  return [&seen, lister, ok, rgb] {
    HWND dialog = ShownWindow(L"#32770");
    if (!dialog || !GetDlgItem(dialog, kColorRed)) return false;
    seen.shown = true;
    seen.ownedByLister = GetWindow(dialog, GW_OWNER) == lister;
    seen.red = static_cast<int>(GetDlgItemInt(dialog, kColorRed, nullptr, FALSE));
    seen.green = static_cast<int>(GetDlgItemInt(dialog, kColorGreen, nullptr, FALSE));
    seen.blue = static_cast<int>(GetDlgItemInt(dialog, kColorBlue, nullptr, FALSE));
    KeepScreenshot(dialog, L"colour-dialog");
    if (ok) {
      SetDlgItemInt(dialog, kColorRed, GetRValue(rgb), FALSE);
      SetDlgItemInt(dialog, kColorGreen, GetGValue(rgb), FALSE);
      SetDlgItemInt(dialog, kColorBlue, GetBValue(rgb), FALSE);
    }
    Press(dialog, ok ? IDOK : IDCANCEL);
    return true;
  };
}

// The system's save dialog: the name typed into its file-name box, then Save.
std::function<bool()> AnswerSaveDialog(const std::wstring& name, std::wstring* proposed = nullptr) {
  return [name, proposed] {
    HWND dialog = ShownWindow(L"#32770");
    if (!dialog || GetDlgItem(dialog, kColorRed)) return false;
    HWND box = GetDlgItem(dialog, 0x480 /* edt1 */);
    if (!box) box = GetDlgItem(dialog, 0x47c /* cmb13 */);
    if (!box) return false;
    if (proposed) *proposed = TextOf(box);
    SetWindowTextW(box, name.c_str());
    Press(dialog, IDOK);
    return true;
  };
}

struct SizeDialogSeen {
  bool shown = false;
  std::wstring caption, info, width, height;
  std::vector<std::wstring> rows;
  std::vector<std::wstring> texts;  // every child's window text, in creation order
};

// The size dialog: reads what it shows, picks list row `row` as a user does and presses OK (or
// Cancel when row is negative).
std::function<bool()> AnswerSizeDialog(SizeDialogSeen& seen, int row) {
  return [&seen, row] {
    HWND dialog = ShownWindow(L"PictaraSizeDialog");
    if (!dialog || !tb::InModalLoop()) return false;  // open and taking input
    seen.shown = true;
    seen.caption = TextOf(dialog);
    const std::vector<HWND> all = ChildrenOf(dialog);
    HWND combo = nullptr;
    std::vector<HWND> edits;
    for (HWND w : all) {
      seen.texts.push_back(TextOf(w));
      if (ClassOf(w) == L"ComboBox") combo = w;
      if (ClassOf(w) == L"Edit") edits.push_back(w);
    }
    if (!all.empty()) seen.info = TextOf(all.front());
    if (edits.size() == 2) {
      seen.width = TextOf(edits[0]);
      seen.height = TextOf(edits[1]);
    }
    if (combo) {
      const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < n; ++i) {
        wchar_t text[64] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        seen.rows.push_back(text);
      }
    }
    KeepScreenshot(dialog, L"size-dialog");
    if (row < 0 || !combo) {
      Press(dialog, IDCANCEL);
      return true;
    }
    // Choosing a row from the list as the mouse does: the selection changes and the dialog hears of it.
    SendMessageW(combo, CB_SETCURSEL, row, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Press(dialog, IDOK);
    return true;
  };
}

// The PNG's size and colour type from its header; {0, 0, -1} when it is no PNG.
struct PngHeader {
  int width = 0, height = 0, colorType = -1;
};
PngHeader ReadPngHeader(const std::string& bytes) {
  PngHeader h;
  if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0) return h;
  auto be32 = [&](size_t at) {
    return int((uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) | (uint8_t(bytes[at + 2]) << 8) |
               uint8_t(bytes[at + 3]));
  };
  h.width = be32(16);
  h.height = be32(20);
  h.colorType = uint8_t(bytes[25]);
  return h;
}

// Walks the chunks: true when the last one is IEND and ends exactly at the end of the bytes.
bool EndsExactlyWithIend(const std::string& bytes) {
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const size_t length = (size_t(uint8_t(bytes[at])) << 24) | (size_t(uint8_t(bytes[at + 1])) << 16) |
                          (size_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    const bool iend = bytes.compare(at + 4, 4, "IEND") == 0;
    at += 12 + length;
    if (iend) return at == bytes.size();
  }
  return false;
}

// Files of ours in the temporary folder (the test's own, see the fixture).
int OwnTemporaryFiles() { return static_cast<int>(tb::OurTemporaryFiles().size()); }

// Each test has a temporary folder of its own as TMP/TEMP, so that the files of ours it counts
// there are its own, whatever other test programs convert meanwhile.
class ViewerCommandsTest : public ::testing::Test {
 protected:
  tb::PrivateTemp privateTemp_{L"pictara-commands-"};
  const std::wstring temp_ = privateTemp_.Path();
  tb::MessageBoxWatcher boxes_{tb::MessageBoxWatcher::Answer::Yes};
};

// ---- Colours ------------------------------------------------------------------------------------

TEST_F(ViewerCommandsTest, ColourDialogsFromTheMenuWriteTheChosenColourCancelChangesNothing) {
  const COLORREF chosen = RGB(0x12, 0x34, 0x56);
  struct Case {
    const char* name;
    UINT menuItem;
    int flags;
    bool ok;
    const char* written;  // expected line in the settings file; nullptr: file unchanged
    bool boxColourChanges;
  } const kCases[] = {
      {"background, light", pictara::mcBackgroundColor, 0, true, "BackgroundColor=$00563412", true},
      {"image background, dark", pictara::mcImageBackgroundColor, tb::kShowFlagDarkMode, true,
       "ImageBackgroundColorDark=5649426", false},
      {"background cancelled", pictara::mcBackgroundColor, 0, false, nullptr, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tb::PluginCopy copy(IniWithConverter());
    tb::Plugin plugin(copy.PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
    tb::ShownViewer shown(plugin, kDrawing, c.flags);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    tb::PumpMessages();
    const std::string before = ReadText(copy.Folder() + L"Pictara.ini");
    const uint32_t cornerBefore = tb::CaptureWindow(tb::ImageBoxOf(viewer)).Pixel(2, 2);

    ColourDialogSeen seen;
    ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); },
                      {tb::ChooseMenuCommand(c.menuItem), AnswerColourDialog(seen, lister.Handle(), c.ok, chosen)}));
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.ownedByLister) << "owned by the viewer's window";
    // Fresh settings: white around the picture in light, 202020 in dark, and the same under it.
    const int start = c.flags ? 0x20 : 0xFF;
    EXPECT_EQ(seen.red, start);
    EXPECT_EQ(seen.green, start);
    EXPECT_EQ(seen.blue, start);

    const std::string after = ReadText(copy.Folder() + L"Pictara.ini");
    if (c.written) {
      EXPECT_NE(after.find(c.written), std::string::npos) << after;
    } else {
      EXPECT_EQ(after, before);
    }
    const uint32_t corner = tb::CaptureWindow(tb::ImageBoxOf(viewer)).Pixel(2, 2);
    EXPECT_EQ(corner, c.boxColourChanges ? tb::FromColorRef(chosen) : cornerBefore);
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_TRUE(IsWindowEnabled(lister.Handle()));
  }
}

// ---- Clipboard ------------------------------------------------------------------------------------

struct ClipboardSeen {
  int bitmapWidth = 0, bitmapHeight = 0, bitmapBits = 0;
  bool hasPng = false;
  std::string png;
  size_t pngBlockSize = 0;
};

ClipboardSeen ReadClipboard() {
  ClipboardSeen seen;
  if (!OpenClipboard(nullptr)) return seen;
  if (HANDLE bitmap = GetClipboardData(CF_BITMAP)) {
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof(info), &info)) {
      seen.bitmapWidth = info.bmWidth;
      seen.bitmapHeight = info.bmHeight;
      seen.bitmapBits = info.bmBitsPixel;
    }
  }
  const UINT png = RegisterClipboardFormatW(L"PNG");
  seen.hasPng = IsClipboardFormatAvailable(png) != 0;
  if (HANDLE block = GetClipboardData(png)) {
    seen.pngBlockSize = GlobalSize(block);
    if (const void* data = GlobalLock(block)) {
      seen.png.assign(static_cast<const char*>(data), seen.pngBlockSize);
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return seen;
}

void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

TEST_F(ViewerCommandsTest, CopyToClipboardPlacesTheNaturalSizeBitmapAndTheExactPng) {
  struct Case {
    const char* name;
    const std::wstring* file;
    const char* ini;
    int width, height;
    bool png;
  } const kCases[] = {
      {"half-transparent drawing", &kDrawing, "", 100, 50, true},
      {"large drawing shown zoomed out to fit", &kWide, "", 2000, 1000, true},
      {"no PNG wanted", &kDrawing, "CopyPngToClipboard=0\r\n", 100, 50, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tb::PluginCopy copy(IniWithConverter(c.ini));
    tb::Plugin plugin(copy.PluginPath());
    ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
    tb::ShownViewer shown(plugin, *c.file);
    ASSERT_TRUE(shown);
    HWND viewer = shown.Viewer();
    tb::PumpMessages();
    EmptyTheClipboard();

    ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); }, {tb::ChooseMenuCommand(pictara::mcCopyToClipboard)}));
    tb::PumpMessages();
    EXPECT_TRUE(boxes_.Boxes().empty());
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "busy cursor reset";

    const ClipboardSeen seen = ReadClipboard();
    EXPECT_EQ(seen.bitmapWidth, c.width);
    EXPECT_EQ(seen.bitmapHeight, c.height);
    EXPECT_EQ(seen.bitmapBits, 24);
    EXPECT_EQ(seen.hasPng, c.png);
    if (c.png) {
      EXPECT_EQ(seen.pngBlockSize, seen.png.size());
      EXPECT_TRUE(EndsExactlyWithIend(seen.png)) << "a complete PNG file, nothing after it";
      const PngHeader header = ReadPngHeader(seen.png);
      EXPECT_EQ(header.width, c.width);
      EXPECT_EQ(header.height, c.height);
      if (c.file == &kDrawing) {
        const std::optional<pictara::PngImage> decoded = pictara::DecodePng(seen.png);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->PixelAt(10, 10).a, 255) << "opaque blue";
        EXPECT_EQ(decoded->PixelAt(10, 10).b, 255);
        EXPECT_NEAR(decoded->PixelAt(75, 10).a, 128, 2) << "half-transparent red";
        EXPECT_EQ(decoded->PixelAt(50, 45).a, 0) << "transparent strip";
      }
    }
  }
}

TEST_F(ViewerCommandsTest, AClipboardHeldByAnotherProgramGivesTheErrorAndIsReleased) {
  tb::PluginCopy copy(IniWithConverter());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, kDrawing);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  tb::PumpMessages();

  // Another program's thread opens the clipboard and keeps it until told to let go.
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool heldOpen = false;
  std::thread other([&] {
    heldOpen = OpenClipboard(nullptr) != 0;
    SetEvent(opened);
    WaitForSingleObject(release, 30000);
    if (heldOpen) CloseClipboard();
  });
  WaitForSingleObject(opened, 10000);
  ASSERT_TRUE(heldOpen);

  const bool driven = tb::Drive([&] { RightClick(viewer); }, {tb::ChooseMenuCommand(pictara::mcCopyToClipboard)});
  SetEvent(release);
  other.join();
  CloseHandle(opened);
  CloseHandle(release);
  ASSERT_TRUE(driven);

  ASSERT_EQ(boxes_.Boxes().size(), 1u);
  EXPECT_EQ(boxes_.Boxes()[0].caption, L"Pictara Error");
  EXPECT_EQ(boxes_.Boxes()[0].text, L"EClipboardException\rCannot open clipboard");
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "busy cursor reset";
  // Nothing of ours holds the clipboard: it opens, and the next copy works.
  ASSERT_TRUE(OpenClipboard(nullptr));
  CloseClipboard();
  ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); }, {tb::ChooseMenuCommand(pictara::mcCopyToClipboard)}));
  EXPECT_EQ(ReadClipboard().bitmapWidth, 100);
  EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

// ---- Convert File ---------------------------------------------------------------------------------

TEST_F(ViewerCommandsTest, ConvertFileWritesAPngFittedIntoTheChosenBoxWhateverTheTypedExtension) {
  tb::PluginCopy copy(IniWithConverter());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, kDrawing);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  tb::PumpMessages();
  const int leftBefore = OwnTemporaryFiles();

  const std::wstring target = temp_ + L"big.jpg";
  std::wstring proposed;
  SizeDialogSeen seen;
  constexpr int kRow3840x2160 = 3 + 7;  // after the starting size, the screen size and a separator
  ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); },
                    {tb::ChooseMenuCommand(pictara::mcConvertFile), AnswerSaveDialog(target, &proposed),
                     AnswerSizeDialog(seen, kRow3840x2160)}));
  EXPECT_EQ(proposed, L"half_transparent100x50.png");
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.caption, L"Select max image dimensions");
  EXPECT_EQ(seen.info, L"Please enter maximal image dimensions for save to PNG:");
  EXPECT_EQ(seen.width, L"100");
  EXPECT_EQ(seen.height, L"50");
  ASSERT_EQ(seen.rows.size(), 25u);
  EXPECT_EQ(seen.rows[0], L"100 x 50");
  EXPECT_EQ(seen.rows[1], std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L" x " +
                              std::to_wstring(GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(seen.rows[2], L"");
  EXPECT_EQ(seen.rows[kRow3840x2160], L"3840 x 2160");
  // Every label and button is found by its caption.
  for (const wchar_t* caption : {L"Max Image Width:", L"Max Image Height:", L"Predefined Size:", L"<>", L"OK", L"Cancel"})
    EXPECT_NE(std::find(seen.texts.begin(), seen.texts.end(), caption), seen.texts.end()) << tb::Narrow(caption);

  EXPECT_TRUE(boxes_.Boxes().empty());
  const PngHeader header = ReadPngHeader(ReadText(target));
  EXPECT_EQ(header.width, 3840);
  EXPECT_EQ(header.height, 1920);
  EXPECT_EQ(OwnTemporaryFiles(), leftBefore) << "no temporary file left";
  EXPECT_TRUE(IsWindowEnabled(lister.Handle())) << "the viewer takes input again";
}

TEST_F(ViewerCommandsTest, ConvertFileCancelledInTheSizeDialogWritesNothing) {
  tb::PluginCopy copy(IniWithConverter());
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, kDrawing);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  const std::wstring target = temp_ + L"never.png";
  SizeDialogSeen seen;
  const tb::MessageFilterWatcher filter;
  ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); },
                    {tb::ChooseMenuCommand(pictara::mcConvertFile), AnswerSaveDialog(target), AnswerSizeDialog(seen, -1)}));
  EXPECT_TRUE(seen.shown);
  // Its loop offers each message to the message-filter hooks, as a system dialog's loop does.
  EXPECT_GT(filter.DialogMessagesFor(kSizeDialogClassName), 0);
  EXPECT_FALSE(Exists(target));
  EXPECT_TRUE(boxes_.Boxes().empty());
  EXPECT_TRUE(IsWindowEnabled(lister.Handle()));
}

TEST_F(ViewerCommandsTest, ConvertFileFailuresLeaveTheTargetAsItWasAndNoTemporaryFile) {
  // The converter is a copy of the real one beside the plug-in, so that it can be taken away
  // after the drawing is shown.
  tb::PluginCopy copy("[Setup]\r\nRSVGPath=" + tb::Narrow(temp_) + "rsvg-convert.exe\r\n");
  ASSERT_TRUE(CopyFileW((tb::ProgramFolder() + L"rsvg\\rsvg-convert.exe").c_str(),
                        (temp_ + L"rsvg-convert.exe").c_str(), FALSE));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  tb::ShownViewer shown(plugin, kDrawing);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  const int leftBefore = OwnTemporaryFiles();

  {
    SCOPED_TRACE("locked target");
    const std::wstring target = temp_ + L"locked.png";
    {
      std::ofstream(target.c_str(), std::ios::binary) << "old content";
    }
    HANDLE lock = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    SizeDialogSeen seen;
    // The save dialog asks before replacing the file: the watcher answers that box.
    ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); },
                      {tb::ChooseMenuCommand(pictara::mcConvertFile), AnswerSaveDialog(target), AnswerSizeDialog(seen, 0)}));
    CloseHandle(lock);
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(ReadText(target), "old content");
    EXPECT_EQ(OwnTemporaryFiles(), leftBefore);
    for (const auto& box : boxes_.Boxes()) EXPECT_NE(box.caption, L"Pictara Error") << tb::Narrow(box.text);
  }
  {
    SCOPED_TRACE("renderer fails");
    ASSERT_TRUE(DeleteFileW((temp_ + L"rsvg-convert.exe").c_str()));
    const size_t boxesBefore = boxes_.Boxes().size();
    const std::wstring target = temp_ + L"failed.png";
    SizeDialogSeen seen;
    ASSERT_TRUE(tb::Drive([&] { RightClick(viewer); },
                      {tb::ChooseMenuCommand(pictara::mcConvertFile), AnswerSaveDialog(target), AnswerSizeDialog(seen, 0)}));
    ASSERT_EQ(boxes_.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(boxes_.Boxes().back().caption, L"Pictara Error");
    EXPECT_NE(boxes_.Boxes().back().text.find(L"Convert Error"), std::wstring::npos) << tb::Narrow(boxes_.Boxes().back().text);
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(OwnTemporaryFiles(), leftBefore);
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_WAIT)) << "busy cursor reset";
  }
}

// ---- Screenshots for a person to look at ---------------------------------------------------------

TEST_F(ViewerCommandsTest, ChessboardScreenshotsInLightAndDark) {
  wchar_t dir[MAX_PATH] = {};
  if (!GetEnvironmentVariableW(L"PICTARA_SCREENSHOT_DIR", dir, MAX_PATH)) GTEST_SKIP() << "no screenshot folder";
  tb::PluginCopy copy(IniWithConverter("BackgroundImage=1\r\n"));
  tb::Plugin plugin(copy.PluginPath());
  ASSERT_TRUE(plugin.Loaded()) << plugin.Problem();
  for (int flags : {0, tb::kShowFlagDarkMode}) {
    tb::ShownViewer shown(plugin, kDrawing, flags);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    tb::PumpMessages(500);
    KeepScreenshot(lister.Handle(), flags ? L"chessboard-dark" : L"chessboard-light");
  }
}

}  // namespace

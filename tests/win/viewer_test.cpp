// The viewer end to end through the real plug-in, the real converter (the rsvg-convert bridge) and
// real files: the drawing on screen, keys forwarded to the host, zoom in the status line, folder
// navigation with the caption, the host's next file, and teardown without leftovers.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "testbed/testbed.h"
#include "viewer/popup_menu.h"
#include "viewer/viewer_form_win.h"

namespace tb = pictara::testbed;

namespace {

using tb::ClassOf;
using tb::Descendants;

const std::wstring kSquare = tb::FixturePath("viewer/square100.svg");  // 100 x 100, #CC2200
const std::wstring kShapes = tb::FixturePath("viewer/shapes.svg");     // 320 x 200
const std::wstring kWide = tb::FixturePath("viewer/wide2000x1000.svg");
const std::wstring kBroken = tb::FixturePath("viewer/broken.svg");


using pictara::testbed::ImageBoxOf;

// The status panel: the one control of the bottom bar that holds the status text.
std::wstring StatusOf(HWND viewer) {
  for (HWND w : Descendants(viewer)) {
    if (ClassOf(w) != L"PictaraPanel" || GetDlgCtrlID(w) != pictara::idPanInfo) continue;
    wchar_t text[1024] = {};
    GetWindowTextW(w, text, 1024);
    return text;
  }
  return L"<no status panel>";
}

// A key pressed in the viewer with the given modifiers held: the keyboard state of this thread is
// what the viewer reads, so no focus is needed.
void PressKey(HWND viewer, UINT key, std::initializer_list<int> held = {}) { tb::PressKey(ImageBoxOf(viewer), key, held); }

std::vector<WPARAM> KeysDown(const tb::ListerWindow& lister) { return lister.PostedKeys(); }

int FilesIn(const std::wstring& folder) { return static_cast<int>(tb::OurTemporaryFiles(folder).size()); }

// Conversions of these tests write into a temporary folder of their own, so that anything left
// behind is seen.
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plugin.Loaded()) << plugin.Problem(); }
  void TearDown() override { EXPECT_EQ(FilesIn(temp_), 0) << "no raster file is left in the temporary folder"; }

  tb::Plugin plugin;
  tb::PrivateTemp privateTemp_{L"pictara-viewer-"};
  const std::wstring temp_ = privateTemp_.Path();
};

TEST_F(ViewerTest, ListLoadShowsTheDrawingFittedInTheMiddleOfThePictureArea) {
  struct Case {
    const char* name;
    int flags;
    uint32_t around;
  } const kCases[] = {{"light", 0, tb::Rgb(255, 255, 255)}, {"dark", 128, tb::Rgb(0x20, 0x20, 0x20)}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tb::ShownViewer shown(plugin, kSquare, c.flags);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    HWND box = ImageBoxOf(viewer);
    ASSERT_NE(box, nullptr);
    RECT r{};
    GetClientRect(box, &r);
    tb::Screenshot shot = tb::WaitForPixels(
        box, [](const tb::Screenshot& s) { return s.Pixel(s.width / 2, s.height / 2) == tb::Rgb(0xCC, 0x22, 0x00); });
    ASSERT_EQ(shot.width, r.right);
    const int cx = r.right / 2, cy = r.bottom / 2;
    // 100 x 100 at natural size, centred: red within 50 pixels of the middle, background beyond.
    EXPECT_EQ(shot.Pixel(cx, cy), tb::Rgb(0xCC, 0x22, 0x00));
    EXPECT_EQ(shot.Pixel(cx - 48, cy - 48), tb::Rgb(0xCC, 0x22, 0x00));
    EXPECT_EQ(shot.Pixel(cx + 47, cy + 47), tb::Rgb(0xCC, 0x22, 0x00));
    EXPECT_EQ(shot.Pixel(cx - 53, cy), c.around);
    EXPECT_EQ(shot.Pixel(cx, cy + 53), c.around);
    const std::wstring status = StatusOf(viewer);
    EXPECT_EQ(status.rfind(L"100 x 100 x 8  (100%) / 100 x 100  -  square100.svg   (00:", 0), 0u) << tb::Narrow(status);
    EXPECT_EQ(lister.Caption(), L"Lister - [" + kSquare + L"]");
  }
}

TEST_F(ViewerTest, EscapeAndDigitsGoToTheListerShiftEscapeAndKeypadDigitsDoNot) {
  tb::ShownViewer shown(plugin, kShapes);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  tb::PumpMessages();
  lister.ClearPosted();
  PressKey(viewer, VK_ESCAPE, {VK_SHIFT});
  PressKey(viewer, VK_NUMPAD1);
  PressKey(viewer, '1', {VK_CONTROL});
  tb::PumpMessages();
  EXPECT_TRUE(KeysDown(lister).empty());
  PressKey(viewer, VK_ESCAPE);
  for (UINT digit = '0'; digit <= '9'; ++digit) PressKey(viewer, digit);
  PressKey(viewer, 'X', {VK_MENU});
  tb::PumpMessages();
  std::vector<WPARAM> expected{VK_ESCAPE};
  for (WPARAM digit = '0'; digit <= '9'; ++digit) expected.push_back(digit);
  expected.push_back(VK_ESCAPE);
  EXPECT_EQ(KeysDown(lister), expected);
}

TEST_F(ViewerTest, KeypadPlusAndMinusChangeTheScaleInTheStatusText) {
  tb::ShownViewer shown(plugin, kShapes);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  ASSERT_NE(StatusOf(viewer).find(L"(100%)"), std::wstring::npos) << tb::Narrow(StatusOf(viewer));
  PressKey(viewer, VK_ADD);
  const std::wstring zoomed = StatusOf(viewer);
  EXPECT_EQ(zoomed.find(L"(100%)"), std::wstring::npos) << tb::Narrow(zoomed);
  EXPECT_EQ(zoomed.rfind(L"320 x 200 x 8  (1", 0), 0u) << tb::Narrow(zoomed);
  PressKey(viewer, VK_SUBTRACT);
  EXPECT_NE(StatusOf(viewer).find(L"(100%)"), std::wstring::npos) << tb::Narrow(StatusOf(viewer));
  // Zooming left the fit: F goes back to fitting big pictures only, which shows this one at 100 %;
  // F again stretches it to the window.
  PressKey(viewer, 'F');
  EXPECT_NE(StatusOf(viewer).find(L"(100%)"), std::wstring::npos) << tb::Narrow(StatusOf(viewer));
  PressKey(viewer, 'F');
  EXPECT_EQ(StatusOf(viewer).find(L"(100%)"), std::wstring::npos) << tb::Narrow(StatusOf(viewer));
}

// The scale shown follows the fit when the host resizes the Lister (and the viewer with it).
TEST_F(ViewerTest, ResizingTheListerUpdatesTheScaleShown) {
  tb::ShownViewer shown(plugin, kWide);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  auto scale = [&] {
    const std::wstring status = StatusOf(viewer);
    int w = 0, h = 0, bpp = 0, percent = 0;
    swscanf(status.c_str(), L"%d x %d x %d  (%d%%)", &w, &h, &bpp, &percent);
    return percent;
  };
  lister.SetViewer(viewer);
  const int before = scale();
  EXPECT_GT(before, 0);
  EXPECT_LT(before, 100);
  SetWindowPos(lister.Handle(), nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOMOVE);
  tb::PumpMessages();
  const int after = scale();
  EXPECT_GT(after, 0);
  EXPECT_LT(after, before);
}

TEST_F(ViewerTest, SpaceAndBackspaceWalkTheFolderSkippingABrokenFileAndTheCaptionFollows) {
  tb::TempFolder folder;
  const std::wstring a = folder.Path() + L"a.svg", b = folder.Path() + L"b.svg", c = folder.Path() + L"c.svg";
  ASSERT_TRUE(CopyFileW(kShapes.c_str(), a.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(kBroken.c_str(), b.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(kSquare.c_str(), c.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(kShapes.c_str(), (folder.Path() + L"notes.txt").c_str(), FALSE));

  tb::ShownViewer shown(plugin, a);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  PressKey(viewer, VK_SPACE);
  EXPECT_EQ(lister.Caption(), L"Lister - [2/2, c.svg, " + c + L"]");
  EXPECT_NE(StatusOf(viewer).find(L"[2/2]  -  c.svg"), std::wstring::npos) << tb::Narrow(StatusOf(viewer));
  PressKey(viewer, VK_SPACE);
  EXPECT_EQ(lister.Caption(), L"Lister - [1/2, a.svg, " + a + L"]");
  PressKey(viewer, VK_BACK);
  EXPECT_EQ(lister.Caption(), L"Lister - [2/2, c.svg, " + c + L"]");
  PressKey(viewer, VK_RIGHT, {VK_CONTROL});
  EXPECT_EQ(lister.Caption(), L"Lister - [1/2, a.svg, " + a + L"]");
}

TEST_F(ViewerTest, FolderThatCannotBeListedIsReportedOnceAndTheNextPressHidesTheButtons) {
  std::wstring folder = tb::NewTempFolder(L"pictara-gone-");
  const std::wstring a = folder + L"a.svg";
  ASSERT_TRUE(CopyFileW(kShapes.c_str(), a.c_str(), FALSE));
  tb::ShownViewer shown(plugin, a);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  tb::RemoveTree(folder);
  tb::MessageBoxWatcher boxes;
  PressKey(viewer, VK_SPACE);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, L"Pictara Error");
  HWND buttons = nullptr;
  for (HWND w : Descendants(viewer))
    if (ClassOf(w) == L"PictaraPanel" && GetDlgCtrlID(w) == pictara::idPanButtons) buttons = w;
  ASSERT_NE(buttons, nullptr);
  EXPECT_TRUE(IsWindowVisible(buttons));
  PressKey(viewer, VK_SPACE);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_FALSE(IsWindowVisible(buttons));
  EXPECT_TRUE(IsWindow(viewer));
  EXPECT_EQ(StatusOf(viewer).rfind(L"320 x 200 x 8", 0), 0u) << "the picture stays";
}

TEST_F(ViewerTest, MiddleClickMaximisesAndRestoresAStandAloneListerOnly) {
  for (bool embedded : {false, true}) {
    SCOPED_TRACE(embedded ? "embedded" : "stand-alone");
    tb::ShownViewer shown(plugin, kShapes, 0, {.file = kShapes, .embedded = embedded});
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    HWND box = ImageBoxOf(viewer);
    EXPECT_FALSE(IsZoomed(lister.TopLevel()));
    SendMessageW(box, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
    SendMessageW(box, WM_MBUTTONUP, 0, MAKELPARAM(10, 10));
    tb::PumpMessages();
    EXPECT_EQ(IsZoomed(lister.TopLevel()) != FALSE, !embedded);
    SendMessageW(box, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(10, 10));
    SendMessageW(box, WM_MBUTTONUP, 0, MAKELPARAM(10, 10));
    tb::PumpMessages();
    EXPECT_FALSE(IsZoomed(lister.TopLevel()));
  }
}

TEST_F(ViewerTest, NextFileThatCannotBeRenderedKeepsPictureAndStatus) {
  tb::ShownViewer shown(plugin, kSquare);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  const std::wstring status = StatusOf(viewer);
  HWND box = ImageBoxOf(viewer);
  tb::WaitForPixels(box, [](const tb::Screenshot& s) { return s.Pixel(s.width / 2, s.height / 2) == tb::Rgb(0xCC, 0x22, 0x00); });
  const tb::Screenshot before = tb::CaptureWindow(box);
  EXPECT_EQ(plugin.ListLoadNextW(lister.Handle(), viewer, kBroken.c_str(), 0), 1);
  tb::PumpMessages();
  EXPECT_EQ(StatusOf(viewer), status);
  const tb::Screenshot after = tb::CaptureWindow(box);
  EXPECT_EQ(after.pixels, before.pixels);
  // A file that renders replaces both.
  EXPECT_EQ(plugin.ListLoadNextW(lister.Handle(), viewer, kShapes.c_str(), 0), 0);
  EXPECT_EQ(StatusOf(viewer).rfind(L"320 x 200 x 8", 0), 0u) << tb::Narrow(StatusOf(viewer));
}

// The menu a right click on the window opens, read while it is open and then closed; empty when
// no menu opened (the right click returned without one).
tb::MenuSeen MenuAfterRightClick(HWND window) {
  tb::MenuSeen seen;
  tb::Drive([&] { tb::RightClick(window); }, {tb::ReadMenu(&seen), tb::CloseMenu()});
  return seen;
}

// The real menu against the viewer's own list of items, as the viewer builds it from that list:
// captions with their shortcuts, separators, greyed and checked states, the reload submenu.
std::vector<std::wstring> AsShown(const std::vector<pictara::TMenuItem>& items) {
  std::vector<std::wstring> out;
  for (const pictara::TMenuItem& item : items) {
    if (item.Separator) {
      out.push_back(L"-");
      continue;
    }
    std::wstring text = tb::Widen(item.Caption);
    if (!item.Shortcut.empty()) text += L"\t" + tb::Widen(item.Shortcut);
    if (!item.Enabled) text += L"|g";
    if (item.Checked) text += L"|c";
    out.push_back(text);
  }
  return out;
}

TEST_F(ViewerTest, RightClickOpensTheContextMenuWithItsItemsInOrder) {
  struct Case {
    const char* ini;
    bool defaultEnabled;
    bool backgroundImage;
  } const kCases[] = {{"", false, false}, {"OpenWidth=640\r\nOpenHeight=480\r\nBackgroundImage=1\r\n", true, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ini);
    tb::PluginCopy copy(std::string("[Setup]\r\n") + c.ini + "RSVGPath=" + tb::Narrow(tb::ProgramFolder()) +
                        "rsvg\\rsvg-convert.exe\r\n");
    tb::Plugin own(copy.PluginPath());
    ASSERT_TRUE(own.Loaded()) << own.Problem();
    tb::ShownViewer shown(own, kShapes);
    ASSERT_TRUE(shown);
    tb::ListerWindow& lister = shown.Lister();
    HWND viewer = shown.Viewer();
    tb::PumpMessages();
    HWND box = ImageBoxOf(viewer);
    tb::MenuSeen menu = MenuAfterRightClick(box);
    EXPECT_EQ(menu.items,
              (std::vector<std::wstring>{L"Copy to Clipboard", L"Convert File...", L"-", L"Reload Image",
                                         L"Toggle Fit Image\tF", L"Background Color...",
                                         c.backgroundImage ? L"Background Image\tCtrl+B|c" : L"Background Image\tCtrl+B",
                                         L"Image Background Color...", L"Source...", L"-", L"Close"}));
    EXPECT_EQ(menu.submenu, (std::vector<std::wstring>{c.defaultEnabled ? L"Default Size" : L"Default Size|g",
                                                        L"Original Size\tE", L"Screen Size\tS", L"Window Size\tW",
                                                        L"Fit Big\tB"}));
    // The menu on the screen is the viewer's own list of items, built from it as it stands.
    pictara::TPopupMenuState state;
    state.DefaultSizeEnabled = c.defaultEnabled;
    state.BackgroundImageChecked = c.backgroundImage;
    const std::vector<pictara::TMenuItem> model = pictara::PopupMenuItems(state, pictara::TReloadMode::None, false);
    EXPECT_EQ(menu.items, AsShown(model));
    for (const pictara::TMenuItem& item : model)
      if (!item.Items.empty()) EXPECT_EQ(menu.submenu, AsShown(item.Items));
    // A reload by its key checks its item.
    PressKey(viewer, 'W');
    menu = MenuAfterRightClick(box);
    ASSERT_EQ(menu.submenu.size(), 5u);
    EXPECT_EQ(menu.submenu[3], L"Window Size\tW|c");
  }
}

void HoldShift(bool held) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_SHIFT] = held ? 0x80 : 0;
  SetKeyboardState(state);
}

// Opens "Reload Image" with Shift held, then reads the submenu as it shows: it is filled when it
// opens, so "Screen Double Size" appears only then.
TEST_F(ViewerTest, ReloadSubmenuShowsScreenDoubleSizeWhenOpenedWithShift) {
  tb::ShownViewer shown(plugin, kShapes);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  tb::PumpMessages();
  tb::MenuSeen reload;
  const tb::UiStep holdShiftAndOpen = [open = tb::OpenSubmenu()] {
    if (!open()) return false;
    HoldShift(true);
    return true;
  };
  ASSERT_TRUE(tb::Drive([&] { tb::RightClick(ImageBoxOf(viewer)); }, {holdShiftAndOpen, tb::ReadMenu(&reload, 1), tb::CloseMenu()}));
  HoldShift(false);
  ASSERT_EQ(reload.items.size(), 6u);
  EXPECT_EQ(reload.items[3], L"Screen Double Size");
}

TEST_F(ViewerTest, RightClickOnTheBottomBarOpensNoMenu) {
  tb::ShownViewer shown(plugin, kShapes);
  ASSERT_TRUE(shown);
  tb::ListerWindow& lister = shown.Lister();
  HWND viewer = shown.Viewer();
  tb::PumpMessages();
  HWND info = nullptr;
  for (HWND w : Descendants(viewer))
    if (ClassOf(w) == L"PictaraPanel" && GetDlgCtrlID(w) == pictara::idPanInfo) info = w;
  ASSERT_NE(info, nullptr);
  // An open menu would be read and closed by the drive; the click returns without one.
  EXPECT_TRUE(MenuAfterRightClick(info).items.empty());
}

TEST_F(ViewerTest, TwoHundredOpenCloseCyclesLeaveNoWindowFileOrObjectBehind) {
  tb::ListerWindow lister({.file = kShapes});
  auto cycle = [&] {
    HWND viewer = plugin.ListLoadW(lister.Handle(), kShapes.c_str(), 0);
    ASSERT_NE(viewer, nullptr);
    tb::PumpMessages();
    PressKey(viewer, VK_ADD);  // a zoomed repaint as well
    tb::CaptureWindow(lister.Handle());
    plugin.ListCloseWindow(viewer);
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_TRUE(lister.Children().empty());
    EXPECT_EQ(FilesIn(temp_), 0);
  };
  // The first viewer loads what every later one shares (glyphs, classes, fonts).
  for (int i = 0; i < 3; ++i) cycle();
  tb::PumpMessages();
  const tb::ObjectCounts before = tb::CountObjects();
  for (int i = 0; i < 200 && !HasFatalFailure(); ++i) cycle();
  tb::PumpMessages();
  const tb::ObjectCounts after = tb::CountObjects();
  EXPECT_EQ(after.windows, before.windows);
  // The system's own counts only where it keeps them: Wine answers 0, which could never fail.
  if (before.gdi != 0 || before.user != 0) {
    EXPECT_LE(after.gdi, before.gdi);
    EXPECT_LE(after.user, before.user);
  }
  EXPECT_LE(after.gdiSlot, before.gdiSlot + 8) << "GDI handles in use grew from " << before.gdiSlot;
  EXPECT_LE(after.gdiLive, before.gdiLive + 8) << "live GDI objects grew from " << before.gdiLive;
  std::printf("objects before/after 200 cycles: GetGuiResources GDI %lu/%lu USER %lu/%lu, windows %zu/%zu, "
              "highest GDI slot %zu/%zu, live GDI objects %zu/%zu\n",
              before.gdi, after.gdi, before.user, after.user, before.windows, after.windows,
              static_cast<size_t>(before.gdiSlot), static_cast<size_t>(after.gdiSlot), before.gdiLive, after.gdiLive);
}

}  // namespace

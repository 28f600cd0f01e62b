// screens-host: opens the real plug-in in the stand-in Lister window and saves what a user sees in
// fixed situations, one PNG each, for scripts/screens to compare between two builds:
//
//   screens-host OUT_FOLDER DRAWING TRANSPARENT_DRAWING
//
//   viewer-light, viewer-dark          DRAWING in the viewer, host in light and dark mode
//   chessboard-light, chessboard-dark  TRANSPARENT_DRAWING over the background image
//   size-dialog                        "Convert File..." up to the size dialog (then cancelled)
//   source, source-selected            "Source..." of DRAWING, as opened and after Ctrl+A
//   source-wrapped, source-plain       then "Word Wrap" on, then "Highlight" off as well
//
// Everything that changes from run to run is kept out of the pictures: the loading time is not
// shown, carets are hidden while a picture is taken, and a picture is taken only once what the
// window shows has stopped changing (the image box's smooth paint follows a pause).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testbed/testbed.h"
#include "viewer/popup_menu.h"

namespace tb = pictara::testbed;

namespace {

std::wstring g_out;
int g_failures = 0;

// The window's client area once two copies a quarter second apart agree (at most ten seconds).
tb::Screenshot Settled(HWND window) {
  tb::PumpMessages(300);
  tb::Screenshot last = tb::CaptureWindow(window, /*repaintFirst=*/false);
  for (int i = 0; i < 40; ++i) {
    tb::PumpMessages(250);
    HideCaret(nullptr);
    tb::Screenshot now = tb::CaptureWindow(window, /*repaintFirst=*/false);
    ShowCaret(nullptr);
    if (now.width == last.width && now.height == last.height && now.pixels == last.pixels) return now;
    last = std::move(now);
  }
  std::fprintf(stderr, "screens-host: the window kept changing\n");
  return last;
}

void Save(HWND window, const wchar_t* name) {
  const tb::Screenshot shot = Settled(window);
  const std::wstring path = g_out + L"\\" + name + L".png";
  if (shot.pixels.empty() || !tb::SavePng(shot, path)) {
    std::fprintf(stderr, "screens-host: no picture of %s\n", tb::Narrow(name).c_str());
    ++g_failures;
    return;
  }
  std::printf("%s\n", tb::Narrow(path).c_str());
}

using tb::ShownWindow;

HWND DescendantOfClass(HWND parent, const wchar_t* cls) {
  for (HWND w : tb::Descendants(parent))
    if (tb::ClassOf(w) == cls) return w;
  return nullptr;
}

HWND DescendantWithText(HWND parent, const wchar_t* text) {
  for (HWND w : tb::Descendants(parent))
    if (tb::TextOf(w) == text) return w;
  return nullptr;
}

void RightClick(HWND viewer) { tb::RightClick(tb::ImageBoxOf(viewer)); }

// ---- The situations -------------------------------------------------------------------------------

void ViewerShots(const std::wstring& folder, const std::wstring& file, const wchar_t* light, const wchar_t* dark) {
  tb::Plugin plugin(folder + L"Pictara" + (sizeof(void*) == 8 ? L".wlx64" : L".wlx"));
  if (!plugin.Loaded()) {
    std::fprintf(stderr, "screens-host: %s\n", plugin.Problem().c_str());
    ++g_failures;
    return;
  }
  for (int flags : {0, tb::kShowFlagDarkMode}) {
    tb::ShownViewer viewer(plugin, file, flags);
    if (!viewer) {
      ++g_failures;
      continue;
    }
    Save(viewer.Lister().Handle(), flags ? dark : light);
  }
}

void DialogShots(const std::wstring& folder, const std::wstring& file) {
  tb::Plugin plugin(folder + L"Pictara" + (sizeof(void*) == 8 ? L".wlx64" : L".wlx"));
  if (!plugin.Loaded()) {
    ++g_failures;
    return;
  }
  {
    tb::ShownViewer viewer(plugin, file);
    tb::PumpMessages();
    // The size dialog names the target file: a fixed name, so that both runs show the same text.
    const std::wstring target = L"C:\\windows\\temp\\screens-drawing.png";
    const bool done = tb::Drive([&] { RightClick(viewer.Viewer()); },
                            {tb::ChooseMenuCommand(pictara::mcConvertFile),
                             [&] {
                               HWND dialog = ShownWindow(L"#32770");
                               if (!dialog) return false;
                               HWND box = GetDlgItem(dialog, 0x480 /* edt1 */);
                               if (!box) box = GetDlgItem(dialog, 0x47c /* cmb13 */);
                               if (!box) return false;
                               SetWindowTextW(box, target.c_str());
                               PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                               return true;
                             },
                             [&] {
                               // Once its own loop runs: the width is selected for typing over.
                               HWND dialog = ShownWindow(L"PictaraSizeDialog");
                               if (!dialog || !tb::InModalLoop()) return false;
                               Save(dialog, L"size-dialog");
                               PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
                               return true;
                             }});
    if (!done) {
      std::fprintf(stderr, "screens-host: the size dialog did not show\n");
      ++g_failures;
    }
  }
  {
    tb::ShownViewer viewer(plugin, file);
    tb::PumpMessages();
    const bool done = tb::Drive([&] { RightClick(viewer.Viewer()); },
                            {tb::ChooseMenuCommand(pictara::mcSource), [&] {
                               // Once its own loop runs, the window has finished opening.
                               HWND form = ShownWindow(L"PictaraSourceWindow");
                               if (!form || !tb::InModalLoop()) return false;
                               Save(form, L"source");
                               HWND view = DescendantOfClass(form, L"PictaraTextView");
                               if (view) {
                                 SetFocus(view);
                                 tb::PressKey(view, 'A', {VK_CONTROL});
                                 Save(form, L"source-selected");
                                 tb::PressKey(view, VK_HOME, {VK_CONTROL});
                               }
                               for (const auto& [label, name] : {std::pair{L"Word Wrap", L"source-wrapped"},
                                                                  std::pair{L"Highlight", L"source-plain"}}) {
                                 HWND link = DescendantWithText(form, label);
                                 if (!link || tb::ClassOf(link) != L"PictaraLinkLabel") {
                                   std::fprintf(stderr, "screens-host: no link %s\n", tb::Narrow(label).c_str());
                                   ++g_failures;
                                   continue;
                                 }
                                 SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
                                 SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
                                 SetFocus(view);
                                 Save(form, name);
                               }
                               PostMessageW(form, WM_CLOSE, 0, 0);
                               return true;
                             }});
    if (!done) {
      std::fprintf(stderr, "screens-host: the source window did not show\n");
      ++g_failures;
    }
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: screens-host OUT_FOLDER DRAWING TRANSPARENT_DRAWING\n");
    return 2;
  }
  g_out = argv[1];
  const std::wstring drawing = argv[2], transparent = argv[3];
  {
    tb::PluginCopy copy(tb::IniWithConverter("ShowLoadingTime=0\r\n"));
    ViewerShots(copy.Folder(), drawing, L"viewer-light", L"viewer-dark");
    DialogShots(copy.Folder(), drawing);
  }
  {
    tb::PluginCopy copy(tb::IniWithConverter("ShowLoadingTime=0\r\nBackgroundImage=1\r\n"));
    ViewerShots(copy.Folder(), transparent, L"chessboard-light", L"chessboard-dark");
  }
  return g_failures ? 1 : 0;
}

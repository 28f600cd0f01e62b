// Opens the source window on generated 20 MB files and prints how long the steps take: from the
// command to the first page painted (a thread timer runs only once the window's pending paints are
// done), Ctrl+End with its page painted, word wrap switched on with its page painted. Each file
// twice: Ctrl+End pressed at once after the first page, and after a second of the window's idle
// work (what a user's first key press finds: the view highlights ahead while it waits). Usage:
// source-timing [folder for the generated files, default: the temporary folder] [--shots]
// With --shots the view is also saved as a bitmap in that folder after Ctrl+End at once, after
// three more seconds of idle work (the colours corrected), and after word wrap on and its idle
// work: to look at what a far jump paints. BENCH_ROUNDS=n opens each file n times for each mode
// and prints the medians and ranges (the first round of a run pays for what the process does
// once: fonts, the shell's icons).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/window_win.h"
#include "source/source_window_win.h"
#include "timing.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

double g_start = 0;
DWORD g_idleMs = 0;  // the window's own messages handled for this long before Ctrl+End
double g_firstPage = 0, g_toEnd = 0, g_wrap = 0;
std::wstring g_shots;  // folder and file name start for the bitmaps; empty: none

// The view's client area as a 24-bit bottom-up BMP file.
void SaveShot(HWND view, const std::wstring& path) {
  RECT rc;
  GetClientRect(view, &rc);
  const int w = rc.right, h = rc.bottom;
  HDC dc = GetDC(view);
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  GdiFlush();
  const DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u, size = stride * static_cast<DWORD>(h);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
  fh.bfSize = fh.bfOffBits + size;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(f, &fh, sizeof(fh), &written, nullptr);
    WriteFile(f, &bi.bmiHeader, sizeof(bi.bmiHeader), &written, nullptr);
    WriteFile(f, bits, size, &written, nullptr);
    CloseHandle(f);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(view, dc);
}

// The window's own messages handled for a while (its idle work runs on a timer).
void Pump(DWORD ms) {
  for (const DWORD until = GetTickCount() + ms; GetTickCount() < until;) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
    } else {
      Sleep(1);
    }
  }
}

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text) {
  return FindWindowExW(parent, nullptr, cls, text);
}

void SendKey(HWND w, UINT key, bool ctrl) {
  BYTE state[256] = {};
  if (ctrl) state[VK_CONTROL] = 0x80;
  SetKeyboardState(state);
  SendMessageW(w, WM_KEYDOWN, key, 0);
  BYTE none[256] = {};
  SetKeyboardState(none);
}

void CALLBACK Measure(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND form = FindWindowW(L"PictaraSourceWindow", nullptr);
  if (!form || !IsWindowVisible(form)) return;
  KillTimer(nullptr, timer);
  HWND view = Child(form, L"PictaraTextView", nullptr);
  UpdateWindow(view);
  g_firstPage = Now() - g_start;
  Pump(g_idleMs);
  double t = Now();
  SendKey(view, VK_END, true);
  UpdateWindow(view);
  g_toEnd = Now() - t;
  if (!g_shots.empty()) {
    SaveShot(view, g_shots + L"-end.bmp");
    Pump(3000);
    SaveShot(view, g_shots + L"-end-later.bmp");
  }
  t = Now();
  SendMessageW(Child(form, L"PictaraLinkLabel", L"Word Wrap"), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  UpdateWindow(view);
  g_wrap = Now() - t;
  if (!g_shots.empty()) {
    SaveShot(view, g_shots + L"-wrapped.bmp");
    Pump(3000);
    SaveShot(view, g_shots + L"-wrapped-later.bmp");
  }
  PostMessageW(form, WM_CLOSE, 0, 0);
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring folder;
  bool shots = false;
  if (argc > 1 && std::wstring(argv[argc - 1]) == L"--shots") {
    shots = true;
    --argc;
  }
  if (argc > 1) {
    folder = argv[1];
    if (folder.back() != L'\\') folder += L'\\';
  } else {
    wchar_t tmp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, tmp);
    folder = tmp;
  }
  constexpr size_t kSize = 20u * 1024 * 1024;
  std::string lines = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">\n";
  for (int i = 0; lines.size() < kSize; ++i) {
    lines += "  <rect id=\"r" + std::to_string(i) + "\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" fill=\"#c0c0c0\"/>\n";
  }
  lines += "</svg>\n";
  std::string single = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"";
  while (single.size() < kSize) single += "M 10 10 L 20 20 C 1 2 3 4 5 6 ";
  single += "\"/></svg>";
  const struct {
    const wchar_t* name;
    const std::string* text;
  } files[] = {{L"source-timing-lines.svg", &lines}, {L"source-timing-single.svg", &single}};
  const int rounds = pictara::testbed::BenchRounds(1);
  std::printf("%-36s %20s %20s %20s\n", "file (20 MB)", "open+page", "to end", "wrap on");
  for (const auto& f : files) {
    const std::wstring path = folder + f.name;
    if (!WriteFileBytes(path, *f.text)) {
      std::fprintf(stderr, "cannot write %ls\n", path.c_str());
      return 2;
    }
    for (const DWORD idle : {0u, 1000u}) {
      // Several rounds (BENCH_ROUNDS, default 1): the median of each step, and its range.
      std::vector<double> firstPage, toEnd, wrap;
      for (int round = 0; round < rounds; ++round) {
        g_firstPage = g_toEnd = g_wrap = 0;
        g_idleMs = idle;
        g_shots = shots && idle == 0 && round == 0 ? folder + f.name : L"";
        SetTimer(nullptr, 0, 1, &Measure);
        g_start = Now();
        pictara::ShowSourceWindow(pictara::Narrow(path), nullptr,
                                  [](const std::exception& e) { std::fprintf(stderr, "error: %s\n", e.what()); });
        firstPage.push_back(g_firstPage);
        toEnd.push_back(g_toEnd);
        wrap.push_back(g_wrap);
      }
      const std::wstring name = std::wstring(f.name) + (idle ? L" (idle 1 s)" : L"");
      const auto cell = [&](const std::vector<double>& v) {
        char text[64];
        if (v.size() == 1) {
          std::snprintf(text, sizeof text, "%.1fms", v[0]);
        } else {
          std::snprintf(text, sizeof text, "%.1f (%.0f-%.0f)", pictara::testbed::Median(v),
                        pictara::testbed::Quantile(v, 0), pictara::testbed::Quantile(v, 1));
        }
        return std::string(text);
      };
      std::printf("%-36ls %20s %20s %20s\n", name.c_str(), cell(firstPage).c_str(), cell(toEnd).c_str(),
                  cell(wrap).c_str());
    }
    DeleteFileW(path.c_str());
  }
  return 0;
}

/*
 * Implements the Win32 helper layer: UTF-8 and UTF-16 conversion at the call, input-state readers,
 * DIB sections with their own memory DC, scope-bound owners for device contexts, menus and paints,
 * a dialog-style modal loop, a retrying clipboard writer, and window classes with a bound object.
 * A class is registered on its first Create and recorded in a mutex-guarded list, which
 * UnregisterPluginWindowClasses later walks. Each window made by WindowClass::Create carries its
 * object in extra-window slot 0: BoundObject stores it on WM_NCCREATE and clears it on
 * WM_NCDESTROY. The painting and GDI owners acquire in their constructors and release in their
 * destructors, so member declaration order decides the release order.
 */
#include "platform/window_win.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/utf.h"

// The image base of the module this code is linked into (set by the linker).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace pictara {

// The address of __ImageBase is the base of the module linked with this code, which is its
// HINSTANCE, whichever thread or host calls it.
HINSTANCE PluginModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Copies each char16_t into a wchar_t; on Windows both are 16-bit, so every code unit carries over
// unchanged.
std::wstring Wide(std::string_view utf8) {
  const std::u16string w = Utf8ToUtf16(utf8);
  return std::wstring(w.begin(), w.end());
}

// The cast relies on wchar_t and char16_t having the same 16-bit layout on Windows.
std::string Narrow(std::wstring_view utf16) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

bool IsTopLevelWindow(HWND window) { return GetParent(window) == nullptr; }

// With maxChars 1 there is room only for the terminator, so nothing could be read.
std::optional<std::string> GetWindowTextUtf8(HWND window, int maxChars) {
  if (maxChars <= 1) return std::nullopt;
  std::vector<wchar_t> buffer(static_cast<size_t>(maxChars), L'\0');
  // GetWindowTextW writes at most maxChars - 1 characters plus a null; for example, the default
  // 1024 gives up to 1023 characters. A return of 0 means either an empty caption or a failure,
  // and both give nullopt.
  int length = GetWindowTextW(window, buffer.data(), maxChars);
  if (length <= 0) return std::nullopt;
  return Narrow(std::wstring_view(buffer.data(), static_cast<size_t>(length)));
}

void SetWindowTextUtf8(HWND window, const std::string& text) { SetWindowTextW(window, Wide(text).c_str()); }

ShiftState KeyboardShiftState() {
  ShiftState s = ssNone;
  // A negative GetKeyState has its high bit set, meaning the key is down as of the last message
  // taken from the queue, not the physical state right now.
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s |= ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s |= ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s |= ssMiddle;
  return s;
}

ShiftState WheelShiftState(WPARAM wParam) {
  ShiftState s = ssNone;
  // GET_KEYSTATE_WPARAM takes the low word of wParam, where the MK_ flags are; the message has no
  // Alt flag.
  const WORD keys = GET_KEYSTATE_WPARAM(wParam);
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  return s;
}

MouseButton MessageMouseButton(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return MouseButton::Left;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return MouseButton::Right;
    // Any message that is not a left or right button message falls here, including messages that
    // are not mouse messages at all.
    default: return MouseButton::Middle;
  }
}

Size ClientSize(HWND window) {
  RECT r{};
  // A null window or a failed call gives 0 x 0. Client rectangles start at (0, 0), so the
  // difference equals right and bottom.
  if (!window || !GetClientRect(window, &r)) return {};
  return {r.right - r.left, r.bottom - r.top};
}

// ---- DIBs ------------------------------------------------------------------------------------------

BITMAPINFO DibInfo(int32_t width, int32_t height, int bitsPerPixel, bool bottomUp) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height asks for top-down rows. For example, height 50 with bottomUp false gives
  // biHeight -50.
  bi.bmiHeader.biHeight = bottomUp ? height : -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

void DrawBitmap(HDC dc, const Bitmap& bitmap, int x, int y) {
  // Other pixel formats are skipped silently, and nothing is drawn.
  if (bitmap.pixelFormat != PixelFormat::pf24bit && bitmap.pixelFormat != PixelFormat::pf32bit) return;
  const BITMAPINFO bi = DibInfo(bitmap.width, bitmap.height, BitsPerPixel(bitmap.pixelFormat), bitmap.bottomUp);
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(bitmap.width), static_cast<DWORD>(bitmap.height), 0, 0, 0,
                    static_cast<UINT>(bitmap.height), bitmap.bits.data(), &bi, DIB_RGB_COLORS);
}

void DibSection::Reset() {
  // The bitmap is put back out of the DC before the DC is deleted; only then is the bitmap
  // deleted. A bitmap still selected into a DC cannot be deleted.
  if (dc_) {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  old_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
  bitsPerPixel_ = 0;
}

bool DibSection::Create(int32_t width, int32_t height, int bitsPerPixel, bool bottomUp) {
  // Resetting first means that any failure below leaves the object empty, with valid() false.
  Reset();
  if (width <= 0 || height <= 0) return false;
  const BITMAPINFO bi = DibInfo(width, height, bitsPerPixel, bottomUp);
  // bits_ receives the section's pixel memory, which the system owns and frees with bitmap_.
  bitmap_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!bitmap_) return false;
  dc_ = CreateCompatibleDC(nullptr);
  if (!dc_) {
    // Deletes the bitmap that was just made, so a failed Create holds nothing.
    Reset();
    return false;
  }
  old_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  return true;
}

bool DibSection::Assign(const Bitmap& b) {
  if (b.pixelFormat != PixelFormat::pf24bit && b.pixelFormat != PixelFormat::pf32bit) return false;
  if (!Create(b.width, b.height, BitsPerPixel(b.pixelFormat), b.bottomUp)) return false;
  // Pending GDI drawing on the section is finished first, so it cannot land on top of the copied
  // pixels.
  GdiFlush();
  // Copies b.bits.size() bytes as they are, so the source rows are expected in the DIB's padded
  // layout.
  std::memcpy(bits_, b.bits.data(), b.bits.size());
  return true;
}

uint8_t* DibSection::Bits() const {
  GdiFlush();
  return static_cast<uint8_t*>(bits_);
}

size_t DibSection::Stride() const {
  // DIB rows are padded to whole 32-bit words.
  return (static_cast<size_t>(width_) * static_cast<size_t>(bitsPerPixel_) + 31) / 32 * 4;
}

// ---- GDI objects, device contexts and menus --------------------------------------------------------

bool MemoryDc::Create() {
  Reset();
  dc_ = CreateCompatibleDC(nullptr);
  return dc_ != nullptr;
}

void MemoryDc::Reset() {
  if (!dc_) return;
  // Only the first object replaced by Select is kept, because that one is the context's own
  // default.
  if (original_) SelectObject(dc_, original_);
  DeleteDC(dc_);
  dc_ = nullptr;
  original_ = nullptr;
}

void MemoryDc::Select(HGDIOBJ object) {
  if (!dc_ || !object) return;
  HGDIOBJ old = SelectObject(dc_, object);
  // Later selections replace each other untracked; Reset restores only the original.
  if (!original_) original_ = old;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  // The brush is deleted when the scope ends; FillRect does not keep it.
  BrushHandle brush(CreateSolidBrush(colour));
  FillRect(dc, &rect, brush.Get());
}

MenuHandle::MenuHandle(const char* failure) : menu_(CreatePopupMenu()) {
  // Throwing here means a constructed MenuHandle always starts with a menu.
  if (!menu_) throw std::runtime_error(failure);
}

MenuHandle::~MenuHandle() {
  // After Release() menu_ is null, so a handed-on menu is not destroyed.
  if (menu_) DestroyMenu(menu_);
}

// ---- Painting ---------------------------------------------------------------------------------------

BufferedPaint::BufferedPaint(HWND window, Area area) : paint_(window) {
  GetClientRect(window, &client_);
  area_ = area == Area::Client ? client_ : paint_.PaintRect();
  const int w = area_.right - area_.left, h = area_.bottom - area_.top;
  // An empty area or a missing paint DC leaves memory_ null; the destructor then only ends the
  // paint.
  if (w <= 0 || h <= 0 || !paint_.Dc()) return;
  memory_ = CreateCompatibleDC(paint_.Dc());
  if (!memory_) return;
  // The bitmap is made compatible with the window's DC, not the memory DC, whose initial bitmap is
  // monochrome.
  bitmap_.Reset(CreateCompatibleBitmap(paint_.Dc(), w, h));
  // The DC is deleted and memory_ cleared, so the destructor skips the copy.
  if (!bitmap_) {
    DeleteDC(memory_);
    memory_ = nullptr;
    return;
  }
  old_ = SelectObject(memory_, bitmap_.Get());
  // The buffer's top left corner is the area's: drawing goes on in client coordinates.
  SetViewportOrgEx(memory_, -area_.left, -area_.top, nullptr);
}

BufferedPaint::BufferedPaint(HWND window, DibSection& buffer) : paint_(window), kept_(&buffer) {
  GetClientRect(window, &client_);
  area_ = paint_.PaintRect();
  if (ClientEmpty()) return;
  // The buffer is made again only when the client size changes; right and bottom are the width and
  // height because the client rectangle starts at (0, 0). If that Create fails, the buffer is
  // invalid and memory_ stays null.
  if (buffer.width() != client_.right || buffer.height() != client_.bottom) buffer.Create(client_.right, client_.bottom, 32);
  memory_ = buffer.valid() ? buffer.dc() : nullptr;
}

BufferedPaint::~BufferedPaint() {
  if (!memory_) return;
  const int w = area_.right - area_.left, h = area_.bottom - area_.top;
  if (kept_) {
    // The kept buffer covers the client area: the painted part is copied from the same place.
    if (kept_->valid()) BitBlt(paint_.Dc(), area_.left, area_.top, w, h, kept_->dc(), area_.left, area_.top, SRCCOPY);
    return;
  }
  // The origin is restored, so buffer (0, 0) is the area's corner again. For example, with area
  // left 10 and top 20, drawing at client (10, 20) went to buffer (0, 0), which is now copied back
  // to (10, 20).
  SetViewportOrgEx(memory_, 0, 0, nullptr);
  BitBlt(paint_.Dc(), area_.left, area_.top, w, h, memory_, 0, 0, SRCCOPY);
  // The bitmap is put back out before the DC goes. After this body runs, bitmap_ is deleted, and
  // paint_, declared first, ends the paint last.
  SelectObject(memory_, old_);
  DeleteDC(memory_);
}

// ---- Fonts and the screen ---------------------------------------------------------------------------

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  // LOGPIXELSY is the vertical density; 96 is the fallback when no screen DC is available.
  const int ppi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return ppi;
}

FontHandle CreateDialogFont(int height, bool underline) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfUnderline = underline ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  wcscpy_s(lf.lfFaceName, L"Tahoma");
  return FontHandle(CreateFontIndirectW(&lf));
}

// ---- The modal loop --------------------------------------------------------------------------------

ModalLoop::ModalLoop(HWND owner) : owner_(owner), reenable_(owner && IsWindowEnabled(owner)) {
  // Only an owner that was enabled is disabled; an owner that was already disabled stays so after
  // the loop.
  if (reenable_) EnableWindow(owner_, FALSE);
}

void ModalLoop::EndModal() {
  if (reenable_) EnableWindow(owner_, TRUE);
  // Clearing the flag means the destructor after an explicit EndModal does nothing.
  reenable_ = false;
}

void ModalLoop::Run(HWND window, const std::function<bool()>& done, const std::function<void()>& escape) {
  MSG msg;
  std::optional<WPARAM> quit;
  // done is checked between messages, so a handler that sets it ends the loop once that message
  // returns.
  while (IsWindow(window) && !done()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // A return of 0 is WM_QUIT; its code is kept so it can be posted again after the loop.
    if (got == 0) {
      quit = msg.wParam;
      break;
    }
    // A return of -1 is an error, and the loop stops without a quit to repeat.
    if (got < 0) break;
    // Every message is offered to the hooks once. IsDialogMessageW offers what it is given itself
    // (and drops what a hook takes); what the loop handles before it is offered here.
    if (escape && (msg.hwnd == window || IsChild(window, msg.hwnd)) &&
        ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || (msg.message == WM_CHAR && msg.wParam == 27))) {
      // Esc goes to escape only when no hook took it, and in either case it is dropped, so the
      // dialog navigation never turns it into IDCANCEL.
      if (!CallMsgFilterW(&msg, MSGF_DIALOGBOX)) escape();
      continue;
    }
    // Once the window is destroyed, IsDialogMessageW has no dialog to use, so the message is
    // offered to the hooks directly and then dispatched.
    if (!IsWindow(window)) {
      // Gone while the message waited: nothing to navigate, but the hooks still see it.
      if (CallMsgFilterW(&msg, MSGF_DIALOGBOX)) continue;
    } else if (IsDialogMessageW(window, &msg)) {
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (quit) PostQuitMessage(static_cast<int>(*quit));  // the program's own loop must see it too
}

// ---- The clipboard ----------------------------------------------------------------------------------

namespace {
// With five attempts 20 ms apart, there are at most four sleeps: 80 ms of waiting before the
// clipboard is given up.
constexpr int kClipboardOpenAttempts = 5;
constexpr DWORD kClipboardRetryMs = 20;
}  // namespace

ClipboardWriter::ClipboardWriter(HWND owner) {
  for (int attempt = 0; attempt < kClipboardOpenAttempts && !open_; ++attempt) {
    if (attempt > 0) Sleep(kClipboardRetryMs);
    open_ = OpenClipboard(owner) != 0;
  }
}

void ClipboardWriter::Close() {
  if (open_) CloseClipboard();
  open_ = false;
}

ClipboardWriter::Result ClipboardWriter::PlaceData(UINT format, const void* bytes, size_t size) {
  // SetClipboardData needs a movable global block. Zeroing it means a zero-byte copy still yields
  // a defined block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (!block) return Result::NoMemory;
  void* data = GlobalLock(block);
  if (!data) {
    GlobalFree(block);
    return Result::NoLock;
  }
  // Skipping the copy for size 0 allows bytes to be null then.
  if (size) std::memcpy(data, bytes, size);
  const bool accepted = SetClipboardData(format, block) != nullptr;
  // The block is unlocked whether or not it was accepted. Once accepted, the system owns it, so it
  // is freed only when refused.
  GlobalUnlock(block);
  if (!accepted) {
    GlobalFree(block);
    return Result::Refused;
  }
  return Result::Placed;
}

bool ClipboardWriter::PlaceBitmap(BitmapHandle& bitmap) {
  // On failure the handle keeps the bitmap, and it is deleted with the handle.
  if (!bitmap || SetClipboardData(CF_BITMAP, bitmap.Get()) == nullptr) return false;
  bitmap.Release();  // the clipboard's now
  return true;
}

// ---- Window classes ----------------------------------------------------------------------------------

namespace {

// The mutex guards the list, because Register and UnregisterPluginWindowClasses may run on
// different threads.
std::mutex g_classesLock;
// The list holds the name pointers, not copies, so each name must outlive its registration.
std::vector<const wchar_t*> g_registeredClasses;

}  // namespace

bool WindowClass::Register() const {
  const std::lock_guard<std::mutex> lock(g_classesLock);
  // Names are compared by content, so two WindowClass constants with the same name register once,
  // and the first one's procedure stays in effect.
  for (const wchar_t* name : g_registeredClasses)
    if (std::wcscmp(name, name_) == 0) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = style_;
  wc.lpfnWndProc = proc_;
  // Slot 0 of the extra bytes holds the bound object that BoundObject and ObjectOf read.
  wc.cbWndExtra = sizeof(void*);
  wc.hInstance = PluginModule();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = name_;
  // A class that already exists for this module counts as registered and is recorded, so it is
  // unregistered later too.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  g_registeredClasses.push_back(name_);
  return true;
}

HWND WindowClass::Create(void* object, DWORD style, HWND parent, const Rect& bounds, int controlId,
                         const wchar_t* text, DWORD exStyle) const {
  if (!Register()) return nullptr;
  // For a child window the menu argument carries the control id; object travels as lpCreateParams
  // to WM_NCCREATE.
  return CreateWindowExW(exStyle, name_, text, style, bounds.left, bounds.top, bounds.Width(), bounds.Height(),
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), PluginModule(),
                         object);
}

void UnregisterPluginWindowClasses() {
  const std::lock_guard<std::mutex> lock(g_classesLock);
  for (const wchar_t* name : g_registeredClasses) UnregisterClassW(name, PluginModule());
  // Clearing the list lets a later Create register the class again.
  g_registeredClasses.clear();
}

namespace window_detail {

void* BoundObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    // The object is stored before it is read, so the handler already sees it for WM_NCCREATE.
    // Messages that come earlier read 0 and go to DefWindowProcW.
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  void* object = reinterpret_cast<void*>(GetWindowLongPtrW(window, 0));
  // The object is read before the slot is cleared, so the handler still gets it for WM_NCDESTROY
  // itself.
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, 0, 0);
  return object;
}

}  // namespace window_detail

}  // namespace pictara

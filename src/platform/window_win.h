// The one Win32 helper layer every window of the plug-in is written on: the plug-in's own module,
// UTF-8 <-> UTF-16 at the call, the shift state, RECT <-> Rect, DIB sections, window texts, the
// window-class helper, and the chores every window needs: owners for GDI objects, device contexts
// and menus, painting (direct and off screen), the dialog font and the screen's density, the modal
// loop, and the clipboard. No other file releases a GDI object, a menu or a paint itself.
//
// Window classes
// --------------
// A window class is a WindowClass constant naming the class and its window procedure, which
// BoundWindowProc makes from a member function of the window's object. The helper
//   - registers the class once, with the plug-in's module (never the host program's), on the
//     first Create; UnregisterPluginWindowClasses, called by the library's detach, releases every
//     class registered so;
//   - binds the object given to Create on WM_NCCREATE (through lpCreateParams, into the window's
//     extra bytes: GWLP_USERDATA stays free for whoever subclasses the window) and unbinds it on
//     WM_NCDESTROY, after the handler has seen that message;
//   - catches every exception at the window procedure and hands it to the object's
//     OnWindowError, the one error route (nothing unwinds through the system's or the host's
//     message loop); the message then goes to the default procedure.
// Messages that arrive before WM_NCCREATE, and after WM_NCDESTROY, go to DefWindowProcW.
//
// A second window class is a few lines. For example a small control, in its _win.cpp:
//
//   class TLabelBox {
//    public:
//     bool Create(HWND parent, const Rect& bounds);
//     // Dispatches to named handlers; what a handler decides is a portable function.
//     LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
//       switch (message) {
//         case WM_PAINT: OnPaint(); return 0;
//         case WM_NCDESTROY: hwnd_ = nullptr; break;
//       }
//       return DefWindowProcW(window, message, wParam, lParam);
//     }
//     // The one error route (in the viewer: TfmSVG::ApplicationEvents1Exception).
//     void OnWindowError(const std::exception& e);
//
//    private:
//     void OnPaint();
//     HWND hwnd_ = nullptr;
//   };
//
//   const WindowClass kLabelBoxClass{L"PictaraLabelBox",
//                                    &BoundWindowProc<TLabelBox, &TLabelBox::OnMessage>};
//
//   bool TLabelBox::Create(HWND parent, const Rect& bounds) {
//     hwnd_ = kLabelBoxClass.Create(this, WS_CHILD | WS_VISIBLE, parent, bounds);
//     return hwnd_ != nullptr;
//   }
//
// One object may serve several classes (a form and its panels): give each class its own member
// handler and pass the same object to each Create; ObjectOf<T>(hwnd) finds it again.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/geometry.h"
#include "base/picture.h"
#include "base/shift_state.h"

namespace pictara {

// ---- The plug-in's own module ------------------------------------------------------------------

// The module this code is linked into: the plug-in library (or a test program linking the code),
// never the host program. Window classes, resources and the module's file name use it.
HINSTANCE PluginModule();

// ---- UTF-16 at the call ------------------------------------------------------------------------

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// ---- Windows and their texts ------------------------------------------------------------------

// True when the window has no parent window: a stand-alone window rather than one embedded in
// another.
bool IsTopLevelWindow(HWND window);

// The window's caption in UTF-8; nullopt when nothing can be read (no text or an error). At most
// maxChars - 1 characters are read.
std::optional<std::string> GetWindowTextUtf8(HWND window, int maxChars = 1024);

void SetWindowTextUtf8(HWND window, const std::string& text);

// ---- Input state ----------------------------------------------------------------------------------

// Modifier keys and mouse buttons held now, as the message being handled saw them.
ShiftState KeyboardShiftState();
// The state a wheel message reports in its wParam (Alt is read from the keyboard: the message does
// not carry it).
ShiftState WheelShiftState(WPARAM wParam);
// The button of a WM_xBUTTONDOWN / WM_xBUTTONUP message.
MouseButton MessageMouseButton(UINT message);

// ---- Geometry ---------------------------------------------------------------------------------------

inline RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
// The client area of a window as a size (0 x 0 when the window has none).
Size ClientSize(HWND window);

// ---- Device-independent bitmaps --------------------------------------------------------------------

// The header of an uncompressed DIB of 24 or 32 bits: top-down unless bottomUp.
BITMAPINFO DibInfo(int32_t width, int32_t height, int bitsPerPixel, bool bottomUp = false);

// Draws a 24- or 32-bit bitmap at (x, y) in its own size.
void DrawBitmap(HDC dc, const Bitmap& bitmap, int x, int y);

// A DIB section selected into its own memory DC; released however its owner goes.
class DibSection {
 public:
  DibSection() = default;
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;
  ~DibSection() { Reset(); }

  void Reset();
  // A blank DIB of 24 or 32 bits, top-down unless bottomUp. False (and empty) when the system
  // has no memory for it or the size is not positive.
  bool Create(int32_t width, int32_t height, int bitsPerPixel, bool bottomUp = false);
  // A DIB with the pixels of a 24- or 32-bit bitmap, in its row order.
  bool Assign(const Bitmap& bitmap);

  HDC dc() const { return dc_; }
  // The pixels for direct drawing; GDI's pending work is flushed first.
  uint8_t* Bits() const;
  size_t Stride() const;  // bytes per row
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool valid() const { return dc_ != nullptr; }

 private:
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  int bitsPerPixel_ = 0;
};

// ---- GDI objects, device contexts and menus --------------------------------------------------------

// Owns a GDI object (font, brush, pen, bitmap) and deletes it when it goes. Release() hands the
// object on (to the clipboard, to the host) without deleting it.
template <typename H>
class GdiObject {
 public:
  GdiObject() = default;
  explicit GdiObject(H object) : object_(object) {}
  ~GdiObject() { Reset(); }
  GdiObject(GdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GdiObject& operator=(GdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;

  void Reset(H object = nullptr) {
    if (object_) DeleteObject(object_);
    object_ = object;
  }
  H Release() { return std::exchange(object_, nullptr); }
  H Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  H object_ = nullptr;
};

using FontHandle = GdiObject<HFONT>;
using BrushHandle = GdiObject<HBRUSH>;
using PenHandle = GdiObject<HPEN>;
using BitmapHandle = GdiObject<HBITMAP>;

// Selects an object into a device context for the length of a scope and puts the one it replaced
// back at the end (an object must not be deleted while selected).
class SelectScope {
 public:
  SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~SelectScope() {
    if (old_) SelectObject(dc_, old_);
  }
  SelectScope(const SelectScope&) = delete;
  SelectScope& operator=(const SelectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory device context compatible with the screen (for measuring text); whatever was selected
// into it is put back before it is deleted.
class MemoryDc {
 public:
  MemoryDc() = default;
  ~MemoryDc() { Reset(); }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;

  // A fresh context (the old one released); false when the system has none to give.
  bool Create();
  void Reset();
  // Selects `object`, remembering the context's own object the first time.
  void Select(HGDIOBJ object);
  HDC Get() const { return dc_; }

 private:
  HDC dc_ = nullptr;
  HGDIOBJ original_ = nullptr;
};

// Fills a rectangle with a solid colour.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);

// Owns a popup menu. A submenu inserted into its parent belongs to the parent from then on:
// Release() it.
class MenuHandle {
 public:
  // A new empty popup menu; throws std::runtime_error with `failure` when none can be made.
  explicit MenuHandle(const char* failure = "Cannot create the menu");
  ~MenuHandle();
  MenuHandle(const MenuHandle&) = delete;
  MenuHandle& operator=(const MenuHandle&) = delete;
  HMENU Get() const { return menu_; }
  HMENU Release() { return std::exchange(menu_, nullptr); }

 private:
  HMENU menu_;
};

// ---- Painting ---------------------------------------------------------------------------------------

// BeginPaint and EndPaint in one object: the update region is validated however the paint ends,
// or the window would be asked to paint again and again.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &ps_)) {}
  ~PaintScope() { EndPaint(window_, &ps_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Dc() const { return dc_; }
  const RECT& PaintRect() const { return ps_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Off-screen painting: what the window paints goes into a memory bitmap and is copied to the
// window in one go when the scope ends, so nothing flickers while the window is scrolled or
// resized. Dc() draws in client coordinates whatever the buffer covers; it is null when there is
// nothing to paint (an empty area) or no memory for a buffer, and then only the paint is ended.
class BufferedPaint {
 public:
  enum class Area {
    Client,     // a buffer of the whole client area
    PaintRect,  // a buffer of the part to be painted only
  };
  BufferedPaint(HWND window, Area area);
  // With the window's own buffer, kept between paints (made again here when the client area has
  // another size): the part to be painted is copied from it. Drawing into it is the window's
  // business; Dc() is its context.
  BufferedPaint(HWND window, DibSection& buffer);
  ~BufferedPaint();
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;

  HDC Dc() const { return memory_; }
  // The window's own context, for painting without a buffer.
  HDC WindowDc() const { return paint_.Dc(); }
  const RECT& ClientRect() const { return client_; }
  const RECT& PaintRect() const { return paint_.PaintRect(); }
  // True when the client area is empty: nothing to paint at all.
  bool ClientEmpty() const { return client_.right <= 0 || client_.bottom <= 0; }

 private:
  PaintScope paint_;
  RECT client_{};
  RECT area_{};
  DibSection* kept_ = nullptr;
  HDC memory_ = nullptr;
  BitmapHandle bitmap_;
  HGDIOBJ old_ = nullptr;
};

// ---- Fonts and the screen ---------------------------------------------------------------------------

// The screen's pixels per inch (96 when it cannot be read): the designs are scaled by it.
int ScreenPixelsPerInch();

// The plug-in's dialog font (Tahoma, normal weight) with `height` as a LOGFONT height (negative:
// the character height in pixels), underlined for links.
FontHandle CreateDialogFont(int height, bool underline = false);

// ---- The modal loop --------------------------------------------------------------------------------

// A window of the plug-in shown modally over `owner`: while it lives the owner (when it was
// enabled) takes no input, and it is enabled again when the loop ends, before the window goes,
// so that the activation returns to it. Run() is the message loop, shaped as the system's own
// dialog loop: every message is offered once to the message-filter hooks (CallMsgFilterW with
// MSGF_DIALOGBOX, as a system dialog's loop does; one a hook takes goes no further), then to the
// dialog navigation (Tab, arrow keys, Enter to the default button, Esc to IDCANCEL), then
// dispatched.
class ModalLoop {
 public:
  explicit ModalLoop(HWND owner);
  ~ModalLoop() { EndModal(); }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

  // Runs until `done` is true or the window is gone. `escape`, when given, is called for Esc
  // typed anywhere in the window (key preview) instead of the dialog navigation seeing it. A
  // WM_QUIT ends the loop and is posted again for the program's own loop.
  void Run(HWND window, const std::function<bool()>& done, const std::function<void()>& escape = {});
  // Enables the owner again (the destructor does it otherwise).
  void EndModal();

 private:
  HWND owner_;
  bool reenable_;
};

// ---- The clipboard ----------------------------------------------------------------------------------

// The clipboard opened for writing, closed when the object goes. Another program may hold the
// clipboard for a moment (a clipboard viewer reading what was just placed): opening makes a few
// short tries before giving up.
class ClipboardWriter {
 public:
  enum class Result { Placed, NoMemory, NoLock, Refused };

  explicit ClipboardWriter(HWND owner);
  ~ClipboardWriter() { Close(); }
  ClipboardWriter(const ClipboardWriter&) = delete;
  ClipboardWriter& operator=(const ClipboardWriter&) = delete;

  bool Opened() const { return open_; }
  void Empty() { EmptyClipboard(); }
  // A copy of the bytes under `format` (the clipboard must be open on this thread).
  static Result PlaceData(UINT format, const void* bytes, size_t size);
  // The bitmap as CF_BITMAP: the clipboard owns it once placed (released from `bitmap`).
  bool PlaceBitmap(BitmapHandle& bitmap);
  void Close();

 private:
  bool open_ = false;
};

// ---- Window classes --------------------------------------------------------------------------------

class WindowClass {
 public:
  // `name` and `proc` must outlive the class (string literals and BoundWindowProc do). The class
  // gets one pointer of extra window bytes for the bound object, the arrow cursor and no
  // background brush (windows paint themselves).
  constexpr WindowClass(const wchar_t* name, WNDPROC proc, UINT style = 0) : name_(name), proc_(proc), style_(style) {}

  const wchar_t* Name() const { return name_; }
  // Registers the class with the plug-in's module unless done; true when it is registered.
  bool Register() const;
  // Creates a window of the class bound to `object`; bounds in the parent's client coordinates.
  // nullptr when the class cannot be registered or the window not made.
  HWND Create(void* object, DWORD style, HWND parent, const Rect& bounds, int controlId = 0,
              const wchar_t* text = L"", DWORD exStyle = 0) const;

 private:
  const wchar_t* name_;
  WNDPROC proc_;
  UINT style_;
};

// Releases every class the helper registered (the library's detach, when the process goes on).
void UnregisterPluginWindowClasses();

// The object bound to a window of a helper class; nullptr before WM_NCCREATE and after
// WM_NCDESTROY.
template <typename T>
T* ObjectOf(HWND window) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(window, 0));
}

namespace window_detail {
// Binds on WM_NCCREATE, unbinds on WM_NCDESTROY (the object is still returned for that message).
void* BoundObject(HWND window, UINT message, LPARAM lParam);
}  // namespace window_detail

// ---- The error route ---------------------------------------------------------------------------------

// Runs `body`; whatever it throws goes to `report` as a std::exception (anything else as "unknown
// error"), and nothing unwinds further: not through the system's or the host's message loop. What
// the report itself throws is dropped, as there is no one left to tell. Every window procedure and
// every guard of the plug-in goes through here to its object's one error report.
template <typename Body, typename Report>
void RouteErrors(Body&& body, Report&& report) noexcept {
  auto tell = [&](const std::exception& e) noexcept {
    try {
      report(e);
    } catch (...) {
      // The error report failed in turn: nothing is left that could show it.
    }
  };
  try {
    body();
  } catch (const std::exception& e) {
    tell(e);
  } catch (...) {
    tell(std::runtime_error("unknown error"));
  }
}

// The window procedure of a class whose windows are bound to a T: messages go to (object->*Handler),
// exceptions to object->OnWindowError, and the message then to the default procedure.
template <typename T, LRESULT (T::*Handler)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK BoundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  T* self = static_cast<T*>(window_detail::BoundObject(window, message, lParam));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  bool failed = true;
  RouteErrors(
      [&] {
        result = (self->*Handler)(window, message, wParam, lParam);
        failed = false;
      },
      [&](const std::exception& e) { self->OnWindowError(e); });
  return failed ? DefWindowProcW(window, message, wParam, lParam) : result;
}

}  // namespace pictara

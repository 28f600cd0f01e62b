// The read-only text view control on Win32: a line-number gutter, word wrap on or off, a hidden
// caret, mouse and keyboard selection, Ctrl+C / Ctrl+A, a context menu with "Copy" and
// "Select All", and a highlighter hook. What it shows and where is decided by the portable view
// (TTextView: text, rows, highlighting, selection, scrolling, idle work); this file measures with
// its font, draws the plan, runs the idle timer, sets the scroll bars and turns messages into calls.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>

#include "base/geometry.h"
#include "platform/window_win.h"
#include "textview/text_view.h"

namespace pictara {

class TTextViewWin {
 public:
  TTextViewWin();
  ~TTextViewWin();
  TTextViewWin(const TTextViewWin&) = delete;
  TTextViewWin& operator=(const TTextViewWin&) = delete;

  // The control as a child of parent; fontHeight as a font's lfHeight (negative: character
  // height in pixels), taken from the window the view sits in.
  bool Create(HWND parent, const Rect& bounds, int fontHeight, int controlId = 0);
  // Destroys the window and makes it again in the same place with the same text and settings.
  void Recreate();
  HWND Handle() const { return hwnd_; }
  void SetBounds(const Rect& bounds);

  // The text: change it through Model(), then call TextChanged (selection and scrolling start over).
  textview::TTextModel& Model() { return core_.Model(); }
  void TextChanged();

  void SetWordWrap(bool on);  // scroll bars: vertical only while wrapping, both otherwise
  bool WordWrap() const { return core_.WordWrap(); }
  void SetHighlighter(TTextHighlighter* highlighter);  // null: plain text
  TTextHighlighter* Highlighter() const { return core_.Highlighter(); }

  bool SelectionEmpty() const { return core_.Selection().Empty(); }
  const textview::TSelection& Selection() const { return core_.Selection(); }
  void CopyToClipboard();
  void SelectAll();

  // A character typed in the view (WM_CHAR), before the view acts on it.
  std::function<void(wchar_t)> onKeyPress;
  // Where exceptions from the view's messages go.
  std::function<void(const std::exception&)> onError;

  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnWindowError(const std::exception& e);

 private:
  void MakeFonts();
  void FreeFonts();
  void Relayout();        // after a size, font, wrap or text change
  void UpdateScrollBars();
  void Apply(textview::TViewUpdate update);  // scroll bars set again, painted again
  void OnPaint();
  void OnKeyDown(WPARAM key);
  void OnScroll(bool vertical, WORD code);
  void OnWheel(int delta);
  void OnContextMenu(LPARAM lParam);
  void StartIdleSteps();
  void OnIdle();

  HWND hwnd_ = nullptr;
  HWND parent_ = nullptr;
  Rect bounds_{};
  int controlId_ = 0;
  int fontHeight_ = -13;
  FontHandle fonts_[4];  // plain, bold, italic, bold italic
  MemoryDc measureDc_;   // the plain font selected, for measuring
  textview::TTextView core_;
};

}  // namespace pictara

/*
 * Hosts the portable TTextView in a Win32 child window and turns Windows messages into calls on
 * it. Create makes the four fonts first and hands the core a measuring function through SetFont,
 * then creates the window and lays out at the real client size. OnMessage sends input to core_;
 * the TViewUpdate each call returns goes through Apply, which resets the scroll bars and
 * invalidates only as that update asks. Painting asks the core for the rows under the dirty
 * rectangle and draws them, then the gutter on top. A timer feeds IdleStep until the core reports
 * done; hwnd_ is null before Create and after WM_NCDESTROY, so most methods check it.
 */
#include "textview/text_view_win.h"

#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window_win.h"
#include "textview/view_commands.h"

namespace pictara {

using namespace textview;

namespace {

// Idle work: the wrapped layout below the visible rows, the offset checkpoints of long lines,
// and highlighting ahead.
constexpr UINT_PTR kIdleTimer = 1;
// Menu ids must be nonzero: with TPM_RETURNCMD, TrackPopupMenu returns 0 when the menu is
// dismissed without a choice.
constexpr UINT kCmdCopy = 1;
constexpr UINT kCmdSelectAll = 2;

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; OnMessage treats it like a press.
const WindowClass kTextViewClass{L"PictaraTextView", &BoundWindowProc<TTextViewWin, &TTextViewWin::OnMessage>,
                                 CS_DBLCLKS};

// A colour the highlighter attribute leaves as kNoColor falls back to the system colour passed in.
COLORREF ColourOr(TColor c, COLORREF fallback) { return c == kNoColor ? fallback : static_cast<COLORREF>(c); }

// The current scroll position of a bar, the thumb's while it is dragged.
int TrackPos(HWND hwnd, int bar) {
  // SIF_TRACKPOS gives the full 32-bit thumb position, where the position packed into WM_VSCROLL's
  // wParam has only 16 bits.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(hwnd, bar, &si);
  return si.nTrackPos;
}

}  // namespace

TTextViewWin::TTextViewWin() = default;

TTextViewWin::~TTextViewWin() {
  // Destroying the window first sends WM_NCDESTROY, which clears hwnd_; the fonts are freed only
  // after the window is gone.
  if (hwnd_) DestroyWindow(hwnd_);
  FreeFonts();
}

// The arguments are stored so Recreate can build the same window again; the fonts come first so
// the core can measure before the first Relayout.
bool TTextViewWin::Create(HWND parent, const Rect& bounds, int fontHeight, int controlId) {
  parent_ = parent;
  bounds_ = bounds;
  fontHeight_ = fontHeight;
  controlId_ = controlId;
  MakeFonts();
  // The horizontal bar exists only without word wrap, matching what SetWordWrap sets later.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | (core_.WordWrap() ? 0 : WS_HSCROLL);
  hwnd_ = kTextViewClass.Create(this, style, parent, bounds, controlId, L"", WS_EX_CLIENTEDGE);
  if (!hwnd_) return false;
  Relayout();
  return true;
}

void TTextViewWin::Recreate() {
  if (!hwnd_) return;
  // Focus is read before the window is destroyed, because destroying it takes the focus away.
  const bool focused = GetFocus() == hwnd_;
  HWND old = hwnd_;
  DestroyWindow(old);
  hwnd_ = nullptr;
  // The text and settings survive because they live in core_, not in the window; Create also
  // builds the fonts again.
  Create(parent_, bounds_, fontHeight_, controlId_);
  if (focused && hwnd_) SetFocus(hwnd_);
}

void TTextViewWin::SetBounds(const Rect& bounds) {
  bounds_ = bounds;
  if (hwnd_) MoveWindow(hwnd_, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

// The index bits are 1 for bold and 2 for italic, the same index OnPaint computes: bold italic is
// 3.
void TTextViewWin::MakeFonts() {
  FreeFonts();
  for (int i = 0; i < 4; ++i) {
    LOGFONTW lf{};
    lf.lfHeight = fontHeight_;
    lf.lfWeight = (i & 1) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (i & 2) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy_s(lf.lfFaceName, L"Courier New");
    fonts_[i].Reset(CreateFontIndirectW(&lf));
  }
  // Every width the core receives is measured in the plain font.
  measureDc_.Create();
  measureDc_.Select(fonts_[0].Get());
  TEXTMETRICW tm{};
  GetTextMetricsW(measureDc_.Get(), &tm);
  HDC dc = measureDc_.Get();
  auto measure = [dc](char32_t c) -> int32_t {
    SIZE size{};
    // Characters above U+FFFF are measured as a UTF-16 surrogate pair: for 0x1F600, 0xF600 >> 10 =
    // 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
    if (c < 0x10000) {
      const wchar_t ch = static_cast<wchar_t>(c);
      GetTextExtentPoint32W(dc, &ch, 1, &size);
    } else {
      const wchar_t pair[2] = {static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)),
                               static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
      GetTextExtentPoint32W(dc, pair, 2, &size);
    }
    return size.cx;
  };
  core_.SetFont(measure, tm.tmHeight);
}

void TTextViewWin::FreeFonts() {
  measureDc_.Reset();  // before the font selected into it
  for (FontHandle& f : fonts_) f.Reset();
}

void TTextViewWin::TextChanged() {
  core_.TextChanged();
  Relayout();
}

void TTextViewWin::SetWordWrap(bool on) {
  // SetWordWrap returns false when nothing changed, and then there is nothing to redo.
  if (!core_.SetWordWrap(on)) return;
  if (hwnd_) {
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = on ? (style & ~static_cast<LONG_PTR>(WS_HSCROLL)) : (style | WS_HSCROLL);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    ShowScrollBar(hwnd_, SB_HORZ, !on);
    // A new style alone does not redraw the frame; SWP_FRAMECHANGED makes Windows recompute the
    // non-client area, so the bar really appears or disappears.
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  Relayout();
  if (hwnd_) Apply(core_.ShowCaret());
}

void TTextViewWin::SetHighlighter(TTextHighlighter* highlighter) {
  core_.SetHighlighter(highlighter);
  // A new highlighter can mean new idle work, so the timer is started again.
  StartIdleSteps();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::Relayout() {
  // With no window yet, the layout is made for a zero-sized client area.
  const Size client = hwnd_ ? ClientSize(hwnd_) : Size{};
  core_.Relayout(client.width, client.height);
  StartIdleSteps();
  UpdateScrollBars();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::OnIdle() {
  const TIdleStep step = core_.IdleStep();
  // The timer stops once the core is done; StartIdleSteps starts it again after a relayout or a
  // new highlighter.
  if (step.done) KillTimer(hwnd_, kIdleTimer);
  Apply(step.update);
}

void TTextViewWin::StartIdleSteps() {
  // SetTimer with an id already running replaces that timer, so repeated starts never stack.
  if (hwnd_ && !core_.IdleDone()) SetTimer(hwnd_, kIdleTimer, TTextView::kIdleIntervalMs, nullptr);
}

void TTextViewWin::UpdateScrollBars() {
  if (!hwnd_) return;
  const TScrollRange range = core_.ScrollBarRange();
  const TViewGeometry& view = core_.Geometry();
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  // SIF_DISABLENOSCROLL greys a bar out instead of hiding it when everything fits.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // Win32 ranges are inclusive, so nMax is rows - 1; with 500 rows and 40 per page, nMax is 499,
  // and the top position can reach 460, the same limit ClampScroll keeps.
  si.nMax = static_cast<int>(std::min<size_t>(range.rows - 1, INT32_MAX));
  si.nPage = static_cast<UINT>(range.pageRows);
  si.nPos = static_cast<int>(view.topRow);
  SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
  // While wrapping, the horizontal bar is removed, so it is not set.
  if (!core_.WordWrap()) {
    // The largest position Windows allows is nMax - nPage + 1: with maxScrollX 300 and pageWidth
    // 500, nMax is 799 and the thumb stops at 300.
    si.nMax = range.maxScrollX + range.pageWidth - 1;
    si.nPage = static_cast<UINT>(range.pageWidth);
    si.nPos = view.scrollX;
    SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
  }
}

void TTextViewWin::Apply(TViewUpdate update) {
  if (!hwnd_) return;
  if (update.scrollBars) UpdateScrollBars();
  if (update.repaint) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::CopyToClipboard() {
  if (core_.Selection().Empty() || !hwnd_) return;
  const std::u16string text = core_.SelectedText();
  ClipboardWriter clipboard(hwnd_);
  if (!clipboard.Opened()) return;
  clipboard.Empty();
  // CF_UNICODETEXT needs a terminating null, hence size + 1 units: 5 characters take 12 bytes.
  clipboard.PlaceData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

void TTextViewWin::SelectAll() {
  core_.SelectAll();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::OnWindowError(const std::exception& e) {
  // Without an onError handler the exception is dropped.
  if (onError) onError(e);
}

void TTextViewWin::OnPaint() {
  // Drawn off screen, then copied in one go: no flicker while scrolling.
  const BufferedPaint paint(hwnd_, BufferedPaint::Area::PaintRect);
  HDC mem = paint.Dc();
  if (!mem) return;
  const RECT& pr = paint.PaintRect();
  const SelectScope plainFont(mem, fonts_[0].Get());

  const COLORREF window = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF selBack = GetSysColor(COLOR_HIGHLIGHT), selText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  auto fill = [&](int l, int t, int r, int b, COLORREF c) {
    SetBkColor(mem, c);
    RECT rc{l, t, r, b};
    ExtTextOutW(mem, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  };
  // The whole dirty rectangle is filled with the window colour first, so space after the line ends
  // and below the last row stays blank.
  fill(pr.left, pr.top, pr.right, pr.bottom, window);

  // The plan covers only the rows that cross pr.top..pr.bottom.
  const TPaintPlan plan = core_.Plan(pr.top, pr.bottom);
  const TViewGeometry& view = core_.Geometry();
  const TTextModel& model = core_.Model();
  TCharWidths& widths = core_.Widths();
  const int32_t digitWidth = core_.DigitWidth();
  // Text starts right of the gutter, shifted left by the horizontal scroll.
  const int32_t rowLeft = view.TextLeft() - view.scrollX;
  std::vector<wchar_t> chars;
  std::vector<INT> dx;
  for (const TPaintRow& row : plan.rows) {
    const std::u16string_view line = model.Line(row.line);
    const int bottom = row.top + view.rowHeight;
    for (const TPaintRun& run : row.runs) {
      chars.clear();
      dx.clear();
      const TDrawnUnits drawn =
          ForDrawnUnits(widths, line, run, rowLeft, view.clientWidth, [&](uint32_t i, int32_t, int32_t adv) {
            const char16_t c = line[i];
            // A tab is drawn as one space; its dx entry still carries the tab's full advance, so
            // later characters land where the layout put them.
            chars.push_back(c == u'\t' ? L' ' : static_cast<wchar_t>(c));
            dx.push_back(adv);
          });
      // A run with no unit in the client width draws nothing.
      if (!drawn.any) continue;
      const THighlighterAttribute* a = run.attribute;
      const TFontStyles style = a ? a->Style : 0;
      // Each run selects its own font by the same bold and italic bits MakeFonts used.
      SelectObject(mem, fonts_[((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0)].Get());
      // Selection colours override whatever colours the highlighter gives.
      SetTextColor(mem, run.selected ? selText : (a ? ColourOr(a->Foreground, text) : text));
      SetBkColor(mem, run.selected ? selBack : (a ? ColourOr(a->Background, window) : window));
      RECT rc{drawn.startX, row.top, drawn.endX, bottom};
      // ETO_OPAQUE fills the run's rectangle with the background colour behind the glyphs;
      // ETO_CLIPPED keeps overhang, such as italics, inside it.
      ExtTextOutW(mem, drawn.startX, row.top, ETO_OPAQUE | ETO_CLIPPED, &rc, chars.data(), static_cast<UINT>(chars.size()),
                  dx.data());
    }
    // A selection that runs past the end of a line shows as one digit-wide block after the text.
    if (row.breakSelected) fill(row.textEndX, row.top, row.textEndX + digitWidth, bottom, selBack);
  }

  // The gutter, over any text scrolled under it.
  if (pr.left < view.TextLeft()) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The gutter is filled after the text, covering anything scrolled under it; the strip up to
    // TextLeft gets the window colour.
    fill(0, pr.top, view.gutterWidth, pr.bottom, face);
    fill(view.gutterWidth, pr.top, view.TextLeft(), pr.bottom, window);
    SelectObject(mem, fonts_[0].Get());
    SetTextColor(mem, GetSysColor(COLOR_GRAYTEXT));
    // Transparent so the numbers keep the face colour behind them; right-aligned so each ends one
    // digit width before the gutter's edge.
    SetBkMode(mem, TRANSPARENT);
    SetTextAlign(mem, TA_RIGHT | TA_TOP);
    for (const TPaintRow& row : plan.rows) {
      // Only the first row of a wrapped line gets a number, one-based.
      if (!row.firstOfLine) continue;
      const std::wstring number = std::to_wstring(row.line + 1);
      ExtTextOutW(mem, view.gutterWidth - digitWidth, row.top, 0, nullptr, number.c_str(),
                  static_cast<UINT>(number.size()), nullptr);
    }
    SetTextAlign(mem, TA_LEFT | TA_TOP);
    SetBkMode(mem, OPAQUE);
  }

}

void TTextViewWin::OnKeyDown(WPARAM key) {
  // GetKeyState's high bit, read here as a negative value, means the key is down.
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const TKeyCommand command = KeyCommand(static_cast<uint32_t>(key), ctrl);
  switch (command.kind) {
    case TKeyCommand::Kind::None: return;
    case TKeyCommand::Kind::SelectAll: SelectAll(); return;
    case TKeyCommand::Kind::Copy: CopyToClipboard(); return;
    case TKeyCommand::Kind::Move: Apply(core_.MoveCaret(command.move, shift)); return;
  }
}

void TTextViewWin::OnScroll(bool vertical, WORD code) {
  TScrollBarCode command;
  switch (code) {
    case SB_LINEUP: command = TScrollBarCode::LineUp; break;
    case SB_LINEDOWN: command = TScrollBarCode::LineDown; break;
    case SB_PAGEUP: command = TScrollBarCode::PageUp; break;
    case SB_PAGEDOWN: command = TScrollBarCode::PageDown; break;
    // Both thumb codes move the view, so the text follows the thumb while it is dragged.
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: command = TScrollBarCode::Thumb; break;
    case SB_TOP: command = TScrollBarCode::Top; break;
    case SB_BOTTOM: command = TScrollBarCode::Bottom; break;
    default: return;
  }
  // The track position is read only for Thumb; other codes ignore it.
  const int thumb = command == TScrollBarCode::Thumb ? TrackPos(hwnd_, vertical ? SB_VERT : SB_HORZ) : 0;
  Apply(core_.ScrollBar(vertical, command, thumb));
}

void TTextViewWin::OnWheel(int delta) { Apply(core_.Wheel(delta)); }

void TTextViewWin::OnContextMenu(LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (pt.x == -1 && pt.y == -1) {  // from the keyboard: at the view's top left corner
    pt = {core_.Geometry().TextLeft(), 0};
    ClientToScreen(hwnd_, &pt);
  }
  const MenuHandle menu("Cannot create the context menu");
  // Copy is greyed out while nothing is selected.
  AppendMenuW(menu.Get(), MF_STRING | (core_.Selection().Empty() ? MF_GRAYED : 0), kCmdCopy, L"Copy");
  AppendMenuW(menu.Get(), MF_STRING, kCmdSelectAll, L"Select All");
  // TPM_RETURNCMD returns the chosen id here instead of posting WM_COMMAND.
  const UINT cmd = TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
  if (cmd == kCmdCopy) CopyToClipboard();
  if (cmd == kCmdSelectAll) SelectAll();
}

LRESULT TTextViewWin::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // Returning 1 skips erasing; painting fills the whole area anyway, and a separate erase would
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      if (hwnd_) Relayout();
      return 0;
    // Without DLGC_WANTARROWS a dialog would use the arrow keys for its own navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_CHAR:
      // Typed characters are only passed to onKeyPress; the view does nothing else with them.
      if (onKeyPress) onKeyPress(static_cast<wchar_t>(wParam));
      return 0;
    case WM_VSCROLL: OnScroll(true, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnScroll(false, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: OnWheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(window);
      // Capture keeps mouse moves coming while a drag leaves the window; Shift is passed so a
      // press can extend the selection.
      SetCapture(window);
      core_.Press(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE: Apply(core_.DragTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // ReleaseCapture runs only on button up and only when Release returns true; on
      // WM_CAPTURECHANGED the capture is already gone.
      if (core_.Release() && message == WM_LBUTTONUP) ReleaseCapture();
      return 0;
    case WM_CONTEXTMENU: OnContextMenu(lParam); return 0;
    case WM_TIMER:
      // Timers other than the idle one go to DefWindowProc.
      if (wParam == kIdleTimer) {
        OnIdle();
        return 0;
      }
      break;
    case WM_NCDESTROY:
      // hwnd_ is cleared only if it still names this window, so later calls see that no window
      // exists.
      if (hwnd_ == window) hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pictara

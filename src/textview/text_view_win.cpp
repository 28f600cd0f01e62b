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
constexpr size_t kLayoutStepUnits = 256 * 1024;
// Highlighting is cheaper per character than laying out: a few milliseconds a step.
constexpr size_t kHighlightStepUnits = 1024 * 1024;
constexpr UINT kCmdCopy = 1;
constexpr UINT kCmdSelectAll = 2;

const WindowClass kTextViewClass{L"PictaraTextView", &BoundWindowProc<TTextViewWin, &TTextViewWin::OnMessage>,
                                 CS_DBLCLKS};

COLORREF ColourOr(TColor c, COLORREF fallback) { return c == kNoColor ? fallback : static_cast<COLORREF>(c); }

// The current scroll position of a bar, the thumb's while it is dragged.
int TrackPos(HWND hwnd, int bar) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(hwnd, bar, &si);
  return si.nTrackPos;
}

}  // namespace

TTextViewWin::TTextViewWin() {
  widths_ = std::make_unique<TCharWidths>([](char32_t) { return 8; });
  layout_ = std::make_unique<TWrapLayout>(model_, *widths_);
}

TTextViewWin::~TTextViewWin() {
  if (hwnd_) DestroyWindow(hwnd_);
  FreeFonts();
}

bool TTextViewWin::Create(HWND parent, const Rect& bounds, int fontHeight, int controlId) {
  parent_ = parent;
  bounds_ = bounds;
  fontHeight_ = fontHeight;
  controlId_ = controlId;
  MakeFonts();
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | (wordWrap_ ? 0 : WS_HSCROLL);
  hwnd_ = kTextViewClass.Create(this, style, parent, bounds, controlId, L"", WS_EX_CLIENTEDGE);
  if (!hwnd_) return false;
  Relayout();
  return true;
}

void TTextViewWin::Recreate() {
  if (!hwnd_) return;
  const bool focused = GetFocus() == hwnd_;
  HWND old = hwnd_;
  DestroyWindow(old);
  hwnd_ = nullptr;
  Create(parent_, bounds_, fontHeight_, controlId_);
  if (focused && hwnd_) SetFocus(hwnd_);
}

void TTextViewWin::SetBounds(const Rect& bounds) {
  bounds_ = bounds;
  if (hwnd_) MoveWindow(hwnd_, bounds.left, bounds.top, bounds.Width(), bounds.Height(), TRUE);
}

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
  measureDc_.Create();
  measureDc_.Select(fonts_[0].Get());
  TEXTMETRICW tm{};
  GetTextMetricsW(measureDc_.Get(), &tm);
  view_.rowHeight = std::max<int32_t>(1, tm.tmHeight);
  HDC dc = measureDc_.Get();
  widths_ = std::make_unique<TCharWidths>([dc](char32_t c) -> int32_t {
    SIZE size{};
    if (c < 0x10000) {
      const wchar_t ch = static_cast<wchar_t>(c);
      GetTextExtentPoint32W(dc, &ch, 1, &size);
    } else {
      const wchar_t pair[2] = {static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)),
                               static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
      GetTextExtentPoint32W(dc, pair, 2, &size);
    }
    return size.cx;
  });
  layout_ = std::make_unique<TWrapLayout>(model_, *widths_);
  layoutStale_ = true;
  digitWidth_ = std::max(1, widths_->Width(U'0'));
  view_.textMargin = std::max(2, digitWidth_ / 2);
}

void TTextViewWin::FreeFonts() {
  measureDc_.Reset();  // before the font selected into it
  for (FontHandle& f : fonts_) f.Reset();
}

void TTextViewWin::TextChanged() {
  sel_ = {};
  view_.topRow = 0;
  topGeneration_ = layout_->Generation();
  view_.scrollX = 0;
  cache_.Invalidate(0);
  layoutStale_ = true;
  Relayout();
}

void TTextViewWin::SetWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  if (hwnd_) {
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = on ? (style & ~static_cast<LONG_PTR>(WS_HSCROLL)) : (style | WS_HSCROLL);
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    ShowScrollBar(hwnd_, SB_HORZ, !on);
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
  view_.scrollX = 0;
  Relayout();
  ShowCaret(sel_);
}

void TTextViewWin::SetHighlighter(TTextHighlighter* highlighter) {
  cache_.SetHighlighter(highlighter);
  StartIdleSteps();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::Relayout() {
  view_.gutterWidth = GutterWidth(model_.LineCount(), digitWidth_);
  const Size client = hwnd_ ? ClientSize(hwnd_) : Size{};
  view_.clientWidth = client.width;
  view_.clientHeight = client.height;
  const int32_t wrapWidth = wordWrap_ ? std::max(digitWidth_, client.width - view_.TextLeft() - view_.textMargin) : 0;
  // The rows stay valid while the text, the font and the wrap width do (a new height, the second
  // call of a wrap switch): laying them out again would cost as much as the first time.
  if (layoutStale_ || wrapWidth != layout_->WrapWidth()) {
    KeepTop();
    view_.topRow = layout_->Rewrap(wrapWidth, view_.topRow);
    topGeneration_ = layout_->Generation();
    layoutStale_ = false;
  }
  StartIdleSteps();
  UpdateScrollBars();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::KeepTop() {
  if (topGeneration_ == layout_->Generation()) return;
  view_.topRow = layout_->Renumbered(view_.topRow, topGeneration_);
  topGeneration_ = layout_->Generation();
}

void TTextViewWin::OnIdle() {
  KeepTop();
  const bool laidOut = layout_->Complete();
  if (!laidOut) {
    layout_->Step(kLayoutStepUnits);
  } else {
    layout_->StepCheckpoints(kLayoutStepUnits * 4);
  }
  // Highlighting ahead goes on beside the layout: rows painted from a provisional start are
  // checked as soon as the exact states reach them, and painted again only if they were wrong.
  cache_.Step(kHighlightStepUnits);
  const size_t top = view_.topRow;
  KeepTop();  // the rows from the top may have met the far run
  bool repaint = view_.topRow != top;
  const std::vector<size_t> corrected = cache_.TakeCorrections();
  if (!repaint && !corrected.empty()) repaint = ShowsAnyLine(*layout_, view_, corrected);
  if (IdleDone()) KillTimer(hwnd_, kIdleTimer);
  if (!laidOut || repaint) UpdateScrollBars();
  if (repaint) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::StartIdleSteps() {
  if (hwnd_ && !IdleDone()) SetTimer(hwnd_, kIdleTimer, 10, nullptr);
}

bool TTextViewWin::IdleDone() const {
  return layout_->Complete() && layout_->CheckpointsComplete() && cache_.Complete();
}

int32_t TTextViewWin::MaxScrollX() const {
  if (wordWrap_) return 0;
  const int64_t width = static_cast<int64_t>(model_.LongestLine()) * digitWidth_ + view_.TextLeft() + digitWidth_;
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(0, width - view_.clientWidth), INT32_MAX / 2));
}

TScrollRange TTextViewWin::Range() const {
  TScrollRange range;
  range.rows = std::max<size_t>(1, layout_->RowCount());
  range.pageRows = static_cast<size_t>(PageRows(view_));
  range.maxScrollX = MaxScrollX();
  range.pageWidth = std::max(1, view_.clientWidth - view_.TextLeft());
  range.columnStep = digitWidth_ * 4;
  return range;
}

void TTextViewWin::UpdateScrollBars() {
  if (!hwnd_) return;
  const TScrollRange range = Range();
  const size_t rows = range.rows;
  const size_t page = range.pageRows;
  const TScrollPos clamped = ClampScroll({view_.topRow, view_.scrollX}, range);
  view_.topRow = clamped.topRow;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = static_cast<int>(std::min<size_t>(rows - 1, INT32_MAX));
  si.nPage = static_cast<UINT>(page);
  si.nPos = static_cast<int>(view_.topRow);
  SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
  if (!wordWrap_) {
    const int32_t maxX = range.maxScrollX;
    view_.scrollX = clamped.scrollX;
    const int32_t textWidth = range.pageWidth;
    si.nMax = maxX + textWidth - 1;
    si.nPage = static_cast<UINT>(textWidth);
    si.nPos = view_.scrollX;
    SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
  }
}

void TTextViewWin::ScrollTo(TScrollPos pos) {
  pos = ClampScroll(pos, Range());
  topGeneration_ = layout_->Generation();
  if (pos.topRow == view_.topRow && pos.scrollX == view_.scrollX) return;
  view_.topRow = pos.topRow;
  view_.scrollX = pos.scrollX;
  UpdateScrollBars();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::ShowCaret(const TSelection& sel) {
  if (!hwnd_) return;
  KeepTop();
  ScrollTo(ScrollToShow(*layout_, view_, sel.caret));
}

void TTextViewWin::CopyToClipboard() {
  if (sel_.Empty() || !hwnd_) return;
  const std::u16string text = SelectedText(model_, sel_);
  ClipboardWriter clipboard(hwnd_);
  if (!clipboard.Opened()) return;
  clipboard.Empty();
  clipboard.PlaceData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

void TTextViewWin::SelectAll() {
  sel_ = textview::SelectAll(model_);
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void TTextViewWin::OnWindowError(const std::exception& e) {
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
  fill(pr.left, pr.top, pr.right, pr.bottom, window);

  KeepTop();
  const TPaintPlan plan = PlanPaint(*layout_, cache_, sel_, view_, pr.top, pr.bottom);
  const int32_t rowLeft = view_.TextLeft() - view_.scrollX;
  std::vector<wchar_t> chars;
  std::vector<INT> dx;
  for (const TPaintRow& row : plan.rows) {
    const std::u16string_view line = model_.Line(row.line);
    const int bottom = row.top + view_.rowHeight;
    for (const TPaintRun& run : row.runs) {
      // Characters left of the client area are skipped, those right of it not drawn.
      int32_t x = run.x;
      int32_t rel = run.x - rowLeft;
      chars.clear();
      dx.clear();
      int32_t startX = x;
      for (uint32_t i = run.start; i < run.end && x <= view_.clientWidth; ++i) {
        const int32_t adv = widths_->Advance(line, i, rel);
        if (x + adv < 0 && chars.empty()) {
          x += adv;
          rel += adv;
          startX = x;
          continue;
        }
        const char16_t c = line[i];
        chars.push_back(c == u'\t' ? L' ' : static_cast<wchar_t>(c));
        dx.push_back(adv);
        x += adv;
        rel += adv;
      }
      if (chars.empty()) continue;
      const THighlighterAttribute* a = run.attribute;
      const TFontStyles style = a ? a->Style : 0;
      SelectObject(mem, fonts_[((style & fsBold) ? 1 : 0) | ((style & fsItalic) ? 2 : 0)].Get());
      SetTextColor(mem, run.selected ? selText : (a ? ColourOr(a->Foreground, text) : text));
      SetBkColor(mem, run.selected ? selBack : (a ? ColourOr(a->Background, window) : window));
      RECT rc{startX, row.top, x, bottom};
      ExtTextOutW(mem, startX, row.top, ETO_OPAQUE | ETO_CLIPPED, &rc, chars.data(), static_cast<UINT>(chars.size()),
                  dx.data());
    }
    if (row.breakSelected) fill(row.textEndX, row.top, row.textEndX + digitWidth_, bottom, selBack);
  }

  // The gutter, over any text scrolled under it.
  if (pr.left < view_.TextLeft()) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    fill(0, pr.top, view_.gutterWidth, pr.bottom, face);
    fill(view_.gutterWidth, pr.top, view_.TextLeft(), pr.bottom, window);
    SelectObject(mem, fonts_[0].Get());
    SetTextColor(mem, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(mem, TRANSPARENT);
    SetTextAlign(mem, TA_RIGHT | TA_TOP);
    for (const TPaintRow& row : plan.rows) {
      if (!row.firstOfLine) continue;
      const std::wstring number = std::to_wstring(row.line + 1);
      ExtTextOutW(mem, view_.gutterWidth - digitWidth_, row.top, 0, nullptr, number.c_str(),
                  static_cast<UINT>(number.size()), nullptr);
    }
    SetTextAlign(mem, TA_LEFT | TA_TOP);
    SetBkMode(mem, OPAQUE);
  }

}

void TTextViewWin::OnKeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const TKeyCommand command = KeyCommand(static_cast<uint32_t>(key), ctrl);
  KeepTop();
  switch (command.kind) {
    case TKeyCommand::Kind::None: return;
    case TKeyCommand::Kind::SelectAll: SelectAll(); return;
    case TKeyCommand::Kind::Copy: CopyToClipboard(); return;
    case TKeyCommand::Kind::Move: break;
  }
  const TSelection next = MoveCaret(sel_, model_, *layout_, command.move, shift, PageRows(view_));
  if (!(next == sel_)) {
    sel_ = next;
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  ShowCaret(sel_);
}

void TTextViewWin::OnScroll(bool vertical, WORD code) {
  TScrollBarCode command;
  switch (code) {
    case SB_LINEUP: command = TScrollBarCode::LineUp; break;
    case SB_LINEDOWN: command = TScrollBarCode::LineDown; break;
    case SB_PAGEUP: command = TScrollBarCode::PageUp; break;
    case SB_PAGEDOWN: command = TScrollBarCode::PageDown; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: command = TScrollBarCode::Thumb; break;
    case SB_TOP: command = TScrollBarCode::Top; break;
    case SB_BOTTOM: command = TScrollBarCode::Bottom; break;
    default: return;
  }
  const int thumb = command == TScrollBarCode::Thumb ? TrackPos(hwnd_, vertical ? SB_VERT : SB_HORZ) : 0;
  KeepTop();
  ScrollTo(ScrollBarCommand({view_.topRow, view_.scrollX}, vertical, command, thumb, Range()));
}

void TTextViewWin::OnWheel(int delta) {
  KeepTop();
  const TWheelScroll wheel = WheelCommand({view_.topRow, view_.scrollX}, wheelRest_, delta, Range());
  wheelRest_ = wheel.rest;
  ScrollTo(wheel.pos);
}

void TTextViewWin::OnContextMenu(LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (pt.x == -1 && pt.y == -1) {  // from the keyboard: at the view's top left corner
    pt = {view_.TextLeft(), 0};
    ClientToScreen(hwnd_, &pt);
  }
  const MenuHandle menu("Cannot create the context menu");
  AppendMenuW(menu.Get(), MF_STRING | (sel_.Empty() ? MF_GRAYED : 0), kCmdCopy, L"Copy");
  AppendMenuW(menu.Get(), MF_STRING, kCmdSelectAll, L"Select All");
  const UINT cmd = TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
  if (cmd == kCmdCopy) CopyToClipboard();
  if (cmd == kCmdSelectAll) SelectAll();
}

LRESULT TTextViewWin::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      if (hwnd_) Relayout();
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_CHAR:
      if (onKeyPress) onKeyPress(static_cast<wchar_t>(wParam));
      return 0;
    case WM_VSCROLL: OnScroll(true, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnScroll(false, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: OnWheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(window);
      SetCapture(window);
      dragging_ = true;
      KeepTop();
      sel_ = Click(sel_, model_, HitTest(*layout_, view_, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                   (wParam & MK_SHIFT) != 0);
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        KeepTop();
        const TSelection next =
            DragTo(sel_, model_, HitTest(*layout_, view_, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        if (!(next == sel_)) {
          sel_ = next;
          InvalidateRect(window, nullptr, FALSE);
          ShowCaret(sel_);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (dragging_) {
        dragging_ = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_CONTEXTMENU: OnContextMenu(lParam); return 0;
    case WM_TIMER:
      if (wParam == kIdleTimer) {
        OnIdle();
        return 0;
      }
      break;
    case WM_NCDESTROY:
      if (hwnd_ == window) hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pictara

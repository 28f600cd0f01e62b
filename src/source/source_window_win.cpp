/*
 * Builds and runs the Win32 source window. ShowSourceWindow owns a TfrmSource: FormCreate makes
 * the window, four owner-drawn link labels, the line-count label, three hidden controls and the
 * text view; LoadFile fills the view; FormShow sets the caption and icon; ShowModal runs the modal
 * loop until state_.Closed. Clicks, label keys and WM_COMMAND all end in Command, which maps a
 * control id to a TSourceCommand for Run. Run changes state_ through ApplySourceCommand and
 * updates only the controls whose part changed. hwnd_ is cleared on WM_NCDESTROY, so ShowModal and
 * the destructor destroy the window only while it still exists.
 */
#include "source/source_window_win.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/window_win.h"
#include <shellapi.h>

#include "source/file_icon_win.h"
#include "source/document_report.h"
#include "source/source_form.h"
#include "source/source_text.h"
#include "source/xml_highlighter.h"
#include "svginfo/svg_info.h"
#include "textview/text_view_win.h"

namespace pictara {

namespace {

// COLORREF order is 0x00BBGGRR, so this is blue 0xA0 with no red or green, the same dark blue as
// the Qt window's link labels.
constexpr COLORREF kLinkColour = 0xA00000;

// Each label and its hidden twin control have their own ids, and Command maps both to the same
// command.
enum : int { idWordWrap = 101, idHighlight, idFormat, idInfo, idLines, idText, idCbWordWrap, idBtHighlight, idBtInfo };

// The hourglass until the end of the scope, however it ends.
class TWaitCursor {
 public:
  // SetCursor returns the cursor it replaced, which the destructor puts back; when there was none,
  // the arrow is shown instead.
  TWaitCursor() : old_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(old_ ? old_ : LoadCursorW(nullptr, IDC_ARROW)); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  HCURSOR old_;
};

}  // namespace

// One source window: it owns its HWND, the text view, the fonts and the icon, and the state that
// Run changes.
class TfrmSource {
 public:
  explicit TfrmSource(TErrorRoute onError) : onError_(std::move(onError)) {}
  ~TfrmSource() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  TfrmSource(const TfrmSource&) = delete;
  TfrmSource& operator=(const TfrmSource&) = delete;

  void FormCreate();
  // Steps 2 to 4: false when the file cannot be opened.
  bool LoadFile(const std::string& fileName);
  void FormShow();
  void ShowModal(HWND owner);

  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnLabelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnWindowError(const std::exception& e) {
    if (onError_) onError_(e);
  }

 private:
  HWND MakeLabel(const wchar_t* caption, int id, int left);
  void Relayout();
  void SetLinesCaption();
  bool FormKeyPress(wchar_t key);
  void Close() { Run(TSourceCommand::Close); }
  void Command(int id);
  // Applies the command to the state and the state to the window.
  void Run(TSourceCommand command);
  void lblFormatClick();
  void btInfoClick();
  void PaintLabel(HWND label);

  TErrorRoute onError_;
  std::string FFileName;
  HWND hwnd_ = nullptr;
  HWND lblWordWrap = nullptr, lblHighlight = nullptr, lblFormat = nullptr, lblInfo = nullptr, lblLines = nullptr;
  HWND cbWordWrap = nullptr, btHighlight = nullptr, btInfo = nullptr;
  TTextViewWin memoSQL;
  TXmlHighlighter XmlHighlighter;
  TSourceLayout layout_;
  // Kept for the window's life: lblLines and the hidden controls get font_ by WM_SETFONT, and
  // PaintLabel selects linkFont_ on every paint.
  FontHandle font_, linkFont_;
  // Held while the window uses it as its small icon; it is freed only when the form itself goes.
  UniqueIcon icon_;
  // Set on WM_DESTROY; from then on, WM_SETICON messages are swallowed instead of reaching
  // DefWindowProc.
  bool destroying_ = false;
  TSourceFormState state_;
};

namespace {
// Both classes are created with the TfrmSource pointer, so form messages reach OnMessage and label
// messages reach OnLabelMessage on the same object.
const WindowClass kSourceFormClass{L"PictaraSourceWindow", &BoundWindowProc<TfrmSource, &TfrmSource::OnMessage>};
const WindowClass kLinkLabelClass{L"PictaraLinkLabel", &BoundWindowProc<TfrmSource, &TfrmSource::OnLabelMessage>};
}  // namespace

void TfrmSource::FormCreate() {
  layout_ = SourceWindowLayout(ScreenPixelsPerInch());
  font_ = CreateDialogFont(layout_.fontHeight);
  linkFont_ = CreateDialogFont(layout_.fontHeight, /*underline=*/true);

  // The client area of the design, centred on the screen.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
  RECT frame{0, 0, layout_.clientWidth, layout_.clientHeight};
  // Turns the designed client size into the outer size for this style, so the client area, not the
  // frame, matches the design.
  AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const Rect placement = CentredInWorkArea({frame.right - frame.left, frame.bottom - frame.top}, ToRect(work));
  // Created without an owner; ShowModal sets the owner later, from the viewer's window.
  hwnd_ = kSourceFormClass.Create(this, style, nullptr, placement, 0, L"Source", WS_EX_CONTROLPARENT);
  if (!hwnd_) throw std::runtime_error("The source window cannot be created.");

  lblWordWrap = MakeLabel(L"Word Wrap", idWordWrap, layout_.labelLeft[0]);
  lblHighlight = MakeLabel(L"Highlight", idHighlight, layout_.labelLeft[1]);
  lblFormat = MakeLabel(L"Format", idFormat, layout_.labelLeft[2]);
  lblInfo = MakeLabel(L"Info", idInfo, layout_.labelLeft[3]);
  // The controls start at 10 by 10 at the origin: Relayout places lblLines, and the three hidden
  // controls never get WS_VISIBLE.
  lblLines = CreateWindowExW(0, L"STATIC", L"0 lines", WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_NOPREFIX, 0, 0, 10, 10,
                             hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(idLines)), PluginModule(), nullptr);
  cbWordWrap = CreateWindowExW(0, L"BUTTON", L"Word Wrap", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(idCbWordWrap)), PluginModule(), nullptr);
  btHighlight = CreateWindowExW(0, L"BUTTON", L"Highlight", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, hwnd_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(idBtHighlight)), PluginModule(), nullptr);
  btInfo = CreateWindowExW(0, L"BUTTON", L"Info", WS_CHILD | BS_PUSHBUTTON, 0, 0, 10, 10, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(idBtInfo)), PluginModule(), nullptr);
  // The link labels are left out here because PaintLabel draws them with linkFont_ itself.
  for (HWND c : {lblLines, cbWordWrap, btHighlight, btInfo}) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), 0);

  // The text view, below the strip; Escape typed in it closes the window.
  const Size client = ClientSize(hwnd_);
  // The bounds take the client height as their bottom; Relayout at the end of FormCreate sets them
  // again.
  if (!memoSQL.Create(hwnd_, Rect{0, layout_.panelHeight, client.width, client.height}, layout_.fontHeight, idText)) {
    throw std::runtime_error("The text view cannot be created.");
  }
  // Only Esc typed in the view has an effect here; FormKeyPress ignores every other key.
  memoSQL.onKeyPress = [this](wchar_t key) { FormKeyPress(key); };
  memoSQL.onError = onError_;

  SetSourceWindowColours(XmlHighlighter);
  memoSQL.SetHighlighter(state_.Highlight ? &XmlHighlighter : nullptr);
  memoSQL.SetWordWrap(state_.WordWrap);
  ShowWindow(lblHighlight, SW_SHOW);
  Relayout();
}

HWND TfrmSource::MakeLabel(const wchar_t* caption, int id, int left) {
  // The caption is measured in the underlined link font so that the label fits the text PaintLabel
  // draws.
  HDC dc = GetDC(hwnd_);
  SIZE size{};
  {
    const SelectScope font(dc, linkFont_.Get());
    GetTextExtentPoint32W(dc, caption, static_cast<int>(wcslen(caption)), &size);
  }
  ReleaseDC(hwnd_, dc);
  // A pixel of room each side for the focus rectangle.
  return kLinkLabelClass.Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, hwnd_,
                                Rect::FromBounds(left - 1, layout_.labelTop - 1, size.cx + 2, size.cy + 2), id,
                                caption);
}

void TfrmSource::Relayout() {
  const Size client = ClientSize(hwnd_);
  // The bottom is never above panelHeight, so a window shorter than the strip gives the view zero
  // height, not a negative one.
  memoSQL.SetBounds(Rect{0, layout_.panelHeight, client.width, std::max(layout_.panelHeight, client.height)});
  const int width = layout_.clientWidth / 4;
  // lblLines is a quarter of the designed width wide, right-aligned linesRight pixels from the
  // client's right edge: clientWidth 600 gives 150 pixels.
  MoveWindow(lblLines, client.width - layout_.linesRight - width, layout_.labelTop, width, layout_.labelHeight, TRUE);
}

bool TfrmSource::LoadFile(const std::string& fileName) {
  FFileName = fileName;
  // No text means the file cannot be opened; ShowSourceWindow then returns without ever showing
  // the window.
  std::optional<std::string> text = OpenSvgStream(fileName, 0);
  if (!text) return false;
  LoadSourceText(memoSQL.Model(), *text);
  memoSQL.TextChanged();
  SetLinesCaption();
  return true;
}

void TfrmSource::SetLinesCaption() { SetWindowTextUtf8(lblLines, LinesCaption(memoSQL.Model().LineCount())); }

void TfrmSource::FormShow() {
  SetWindowTextUtf8(hwnd_, SourceCaption(FFileName));
  icon_ = GetFileIcon(FFileName, SHGFI_SMALLICON);
  if (icon_) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.get()));
}

bool TfrmSource::FormKeyPress(wchar_t key) {
  // 27 is the Escape character; every other key is left alone.
  if (key != 27) return false;
  Close();
  return true;
}

void TfrmSource::ShowModal(HWND owner) {
  // GA_ROOT climbs from the viewer's child window to its top-level window, the one that becomes
  // the owner.
  HWND top = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  // Stays above the viewer's window.
  if (top) SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(top));
  ModalLoop modal(top);
  ShowWindow(hwnd_, SW_SHOW);
  SetFocus(memoSQL.Handle());
  // Key preview: Escape closes the window wherever the focus is in it.
  modal.Run(hwnd_, [this] { return state_.Closed; }, [this] { FormKeyPress(27); });
  // The owner first, so that activation goes back to it and not to another program.
  modal.EndModal();
  // WM_NCDESTROY clears hwnd_, so a window that was already destroyed during the loop is not
  // destroyed twice.
  if (hwnd_) {
    ShowWindow(hwnd_, SW_HIDE);
    DestroyWindow(hwnd_);
  }
  if (top) SetActiveWindow(top);
}

void TfrmSource::Command(int id) {
  switch (id) {
    case idWordWrap:
    case idCbWordWrap: Run(TSourceCommand::WordWrap); break;
    case idHighlight:
    case idBtHighlight: Run(TSourceCommand::Highlight); break;
    case idFormat: Run(TSourceCommand::Format); break;
    case idInfo:
    case idBtInfo: Run(TSourceCommand::Info); break;
    // IDCANCEL closes like Esc; any other id, such as idText or idLines, does nothing.
    case IDCANCEL: Run(TSourceCommand::Close); break;
  }
}

void TfrmSource::Run(TSourceCommand command) {
  // Comparing the state before and after means each control is touched only when its part of the
  // state changed.
  const TSourceFormState before = state_;
  // Close only sets Closed; the modal loop in ShowModal sees it and ends the window.
  state_ = ApplySourceCommand(state_, command);
  if (command == TSourceCommand::Format) lblFormatClick();
  if (command == TSourceCommand::Info) btInfoClick();
  if (state_.WordWrap != before.WordWrap) {
    // The hidden check box shows the state too, for tools that read it.
    SendMessageW(cbWordWrap, BM_SETCHECK, state_.WordWrap ? BST_CHECKED : BST_UNCHECKED, 0);
    memoSQL.SetWordWrap(state_.WordWrap);
  }
  if (state_.Highlight != before.Highlight) memoSQL.SetHighlighter(state_.Highlight ? &XmlHighlighter : nullptr);
}

void TfrmSource::lblFormatClick() {
  // The hourglass also stays up while FormatSourceText is running, and it is restored when an
  // error leaves this method.
  TWaitCursor wait;
  try {
    FormatSourceText(memoSQL.Model());
  } catch (...) {
    // What the view holds now (nothing, when the output was not UTF-8) is what it shows.
    memoSQL.TextChanged();
    SetLinesCaption();
    // The error still leaves Run and goes on to its caller.
    throw;
  }
  memoSQL.TextChanged();
  memoSQL.Recreate();
  SetLinesCaption();
}

void TfrmSource::btInfoClick() {
  // The report is built from the view's current text, so after Format it describes the formatted
  // text; when there is no report, nothing is shown.
  const std::optional<std::string> report = BuildDocumentReport(memoSQL.Model().Save());
  if (!report) return;
  const std::wstring text = Wide(*report);
  MessageBoxW(hwnd_, text.c_str(), L"Pictara", MB_OK);
}

LRESULT TfrmSource::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(window, &rc);
      // Fills the client area with the button face, so the strip behind the labels matches the
      // dialog colour.
      FillRect(reinterpret_cast<HDC>(wParam), &rc, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    // lblLines, a STATIC control, is drawn in button colours on that same face.
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SIZE:
      // WM_SIZE already arrives while the window is being created, before the text view exists, so
      // Relayout waits until the view has a handle.
      if (memoSQL.Handle()) Relayout();
      return 0;
    case WM_COMMAND:
      Command(LOWORD(wParam));
      return 0;
    // The close box goes through Run like Esc does, so the modal loop ends the window rather than
    // DefWindowProc destroying it.
    case WM_CLOSE: Close(); return 0;
    case WM_SETICON:
      if (destroying_) return 0;
      break;
    case WM_DESTROY: destroying_ = true; break;
    case WM_NCDESTROY:
      if (hwnd_ == window) hwnd_ = nullptr;
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void TfrmSource::PaintLabel(HWND label) {
  const PaintScope paint(label);
  HDC dc = paint.Dc();
  RECT rc;
  GetClientRect(label, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  wchar_t text[64] = {};
  // GetWindowTextW copies at most 63 characters plus the terminator.
  GetWindowTextW(label, text, 64);
  {
    const SelectScope font(dc, linkFont_.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kLinkColour);
    TextOutW(dc, 1, 1, text, static_cast<int>(wcslen(text)));
  }
  // The focus rectangle is drawn only while the label has the focus and focus cues are not hidden.
  if (GetFocus() == label && !(SendMessageW(label, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) DrawFocusRect(dc, &rc);
}

LRESULT TfrmSource::OnLabelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: PaintLabel(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_HAND)); return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // Repaints to draw or remove the focus rectangle whenever the focus or the focus-cue state
    // changes.
    case WM_UPDATEUISTATE: InvalidateRect(window, nullptr, FALSE); break;
    case WM_GETDLGCODE: {
      // Enter and Space act on the label; Tab and the rest stay with the dialog navigation.
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE)) {
        return DLGC_WANTMESSAGE;
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        // GetDlgCtrlID gives the label's id, one of idWordWrap to idInfo, which Command maps to
        // its command.
        Command(GetDlgCtrlID(window));
        return 0;
      }
      break;
    // Pressing the button only takes the focus; the command runs on release.
    case WM_LBUTTONDOWN: SetFocus(window); return 0;
    case WM_LBUTTONUP: {
      RECT rc;
      GetClientRect(window, &rc);
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      // The coordinates are signed 16-bit values, and the command runs only when the button is
      // released inside the label.
      if (PtInRect(&rc, pt)) Command(GetDlgCtrlID(window));
      return 0;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void ShowSourceWindow(const std::string& FileName, HWND owner, TErrorRoute onError) {
  // The unique_ptr makes ~TfrmSource run on every way out, including an exception from FormCreate
  // or a file that cannot be opened.
  auto form = std::make_unique<TfrmSource>(std::move(onError));
  form->FormCreate();
  if (!form->LoadFile(FileName)) return;
  form->FormShow();
  form->ShowModal(owner);
}

}  // namespace pictara

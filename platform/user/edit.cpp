// The single-line EDIT control: GBK text, caret, selection by mouse and
// Shift+keys, Home/End, Backspace/Delete, Ctrl+A/C/X/V with the desktop
// clipboard, horizontal scrolling, input-method text, WM_SETFONT and the
// parent's colours through WM_CTLCOLOREDIT.
#include <algorithm>
#include <map>
#include <string>

#include "platform/backend/backend.h"
#include "platform/codepage/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/user/classes.h"
#include "platform/user/text_convert.h"
#include "platform/user/user.h"
#include "platform/user/window_tree.h"

namespace user {
namespace {

constexpr int kMargin = 1;
constexpr int kCaretWidth = 1;
constexpr size_t kDefaultLimit = 30000;
constexpr size_t kMaximumLimit = 0x7FFFFFFE;
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr WPARAM kCtrlA = 1;
constexpr WPARAM kCtrlC = 3;
constexpr WPARAM kCtrlV = 22;
constexpr WPARAM kCtrlX = 24;

// What one EDIT keeps between messages. The selection is the span between anchor and caret, in
// either order: anchor stays put while Shift or a drag extends it, caret moves, and equal values
// mean no selection. With anchor 6 and caret 2, bytes 2 to 5 are selected.
struct EditState {
  std::string text;  // GBK
  size_t caret = 0;  // byte offsets, always on a character boundary
  size_t anchor = 0;
  int scroll = 0;  // pixels scrolled out at the left
  // Borrowed from whoever sent WM_SETFONT: the edit selects it but does not delete it. Null leaves
  // the DC's own font in use.
  HFONT font = nullptr;
  size_t limit = kDefaultLimit;
  bool focused = false;
  bool selecting = false;
  int pendingLead = -1;  // a lead byte waiting for its trail byte
};

// Holds the state of each edit from WM_NCCREATE to WM_NCDESTROY. A std::map keeps references to
// its elements valid while others come and go, so a handler's EditState& survives messages that
// create or destroy another edit.
std::map<HWND, EditState>& Edits() {
  static std::map<HWND, EditState> edits;
  return edits;
}

// Steps over one character, two bytes for a lead byte with a byte after it. At the end it returns
// the size again, so a loop over boundaries needs its own stop. A lone lead byte at the end counts
// as one byte.
size_t NextBoundary(const std::string& text, size_t pos) {
  if (pos >= text.size()) return text.size();
  bool pair = IsDBCSLeadByte(static_cast<BYTE>(text[pos])) && pos + 1 < text.size();
  return pos + (pair ? 2 : 1);
}

// Walks from the start of the text, because a GBK trail byte can have the value of a lead byte and
// looking backwards cannot tell them apart. Returns the last boundary below pos, or 0 when there
// is none.
size_t PreviousBoundary(const std::string& text, size_t pos) {
  size_t previous = 0;
  for (size_t i = 0; i < pos; i = NextBoundary(text, i)) previous = i;
  return previous;
}

// Cuts a text at its first line break, and drops a lead byte without its trail byte.
std::string SingleLine(std::string text) {
  text = text.substr(0, text.find_first_of("\r\n"));
  size_t end = 0;
  while (end < text.size()) {
    size_t next = NextBoundary(text, end);
    // A step of one byte from a lead byte means that its trail byte is missing, which can happen
    // only at the end of the text.
    if (next - end == 1 && IsDBCSLeadByte(static_cast<BYTE>(text[end]))) break;
    end = next;
  }
  text.resize(end);
  return text;
}

// A screen DC with the edit's font, for measuring.
class MeasureDC {
 public:
  // The destructor puts the previous font back before it releases the DC, so the edit's font is no
  // longer selected there.
  explicit MeasureDC(HFONT font) : hdc_(GetDC(nullptr)) {
    if (hdc_ && font) previous_ = SelectObject(hdc_, font);
  }
  ~MeasureDC() {
    if (previous_) SelectObject(hdc_, previous_);
    if (hdc_) ReleaseDC(nullptr, hdc_);
  }
  MeasureDC(const MeasureDC&) = delete;
  MeasureDC& operator=(const MeasureDC&) = delete;
  int Width(const std::string& text, size_t length) const {
    SIZE size{0, 0};
    if (hdc_ && length) GetTextExtentPoint32A(hdc_, text.data(), static_cast<int>(length), &size);
    return size.cx;
  }
  int Height() const {
    TEXTMETRICA tm{};
    return hdc_ && GetTextMetricsA(hdc_, &tm) ? tm.tmHeight : 16;
  }

 private:
  HDC hdc_;
  HGDIOBJ previous_ = nullptr;
};

int ClientWidth(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.right;
}

bool AutoScrolls(HWND hwnd) { return GetWindowLongPtrA(hwnd, GWL_STYLE) & ES_AUTOHSCROLL; }

// Scrolls just far enough to bring the caret into view, then tells the backend where the caret is
// while the edit has focus. Without ES_AUTOHSCROLL the text stays unscrolled.
void ShowCaretArea(HWND hwnd, EditState& e) {
  MeasureDC dc(e.font);
  // A client 100 pixels wide leaves room 97. With the caret at text pixel 150 and no scroll,
  // scroll becomes 53 and the caret is drawn at 1 + 150 - 53 = 98, just inside the right margin.
  int room = std::max(1, ClientWidth(hwnd) - 2 * kMargin - kCaretWidth);
  int caretX = dc.Width(e.text, e.caret);
  if (!AutoScrolls(hwnd)) {
    e.scroll = 0;
  } else if (caretX - e.scroll > room) {
    e.scroll = caretX - room;
  } else if (caretX < e.scroll) {
    e.scroll = caretX;
  }
  if (e.focused) {
    POINT at{kMargin + caretX - e.scroll, 0};
    ClientToScreen(hwnd, &at);
    Window* top = TopLevelOf(Find(hwnd));
    backend::Current().textInput(top->top->native, true,
                                 RECT{at.x, at.y, at.x + kCaretWidth, at.y + dc.Height()});
  }
}

void Changed(HWND hwnd, EditState& e) {
  ShowCaretArea(hwnd, e);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Sends WM_COMMAND synchronously, so the parent's handler runs before this returns and may change
// or even destroy the edit. The callers therefore make it their last step and do not touch the
// state afterwards.
void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

size_t SelStart(const EditState& e) { return std::min(e.caret, e.anchor); }
size_t SelEnd(const EditState& e) { return std::max(e.caret, e.anchor); }

// The path shared by typing, pasting, cutting and deleting: swaps the selection for the insertion,
// or inserts at the caret when nothing is selected. The new text is built aside, so a refused edit
// leaves the old one in place.
void ReplaceSelection(HWND hwnd, EditState& e, std::string insert) {
  insert = SingleLine(std::move(insert));
  size_t start = SelStart(e);
  size_t removed = SelEnd(e) - start;
  // The bytes about to be removed free their room. With limit 10, 8 bytes of text and 3 selected,
  // 5 remain and room is 5. The comparison keeps the unsigned subtraction from wrapping when the
  // text is already over the limit.
  size_t room = e.limit > e.text.size() - removed ? e.limit - (e.text.size() - removed) : 0;
  if (insert.size() > room) {
    // Cuts at a character boundary: with room 5, three two-byte characters are cut to 4 bytes, not
    // to 5.
    size_t keep = 0;
    while (NextBoundary(insert, keep) <= room && keep < insert.size()) keep = NextBoundary(insert, keep);
    insert.resize(keep);
  }
  std::string next = e.text;
  next.replace(start, removed, insert);
  // An edit that cannot scroll refuses the whole insertion when the result would be wider than its
  // client area.
  if (!AutoScrolls(hwnd) && MeasureDC(e.font).Width(next, next.size()) > ClientWidth(hwnd) - 2 * kMargin)
    return;
  if (next == e.text) return;
  e.text = std::move(next);
  e.caret = e.anchor = start + insert.size();
  Changed(hwnd, e);
  Notify(hwnd, EN_CHANGE);
}

void Copy(const EditState& e) {
  // Without a selection the clipboard keeps what it had.
  if (SelEnd(e) == SelStart(e)) return;
  backend::Current().setClipboardText(Utf8FromAnsi(e.text.substr(SelStart(e), SelEnd(e) - SelStart(e))));
}

void Paste(HWND hwnd, EditState& e) {
  ReplaceSelection(hwnd, e, AnsiFromUtf8(backend::Current().clipboardText()));
}

// Without a selection, it first selects the neighbouring character by moving the caret and leaving
// the anchor. At either end of the text the span stays empty and ReplaceSelection finds nothing to
// change.
void DeleteAround(HWND hwnd, EditState& e, bool forward) {
  if (e.caret == e.anchor) {
    if (forward) {
      e.caret = NextBoundary(e.text, e.caret);
    } else {
      e.caret = PreviousBoundary(e.text, e.caret);
    }
  }
  ReplaceSelection(hwnd, e, "");
}

void MoveCaret(HWND hwnd, EditState& e, size_t to, bool extend) {
  e.caret = to;
  if (!extend) e.anchor = to;
  Changed(hwnd, e);
}

void KeyDown(HWND hwnd, EditState& e, WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool control = GetKeyState(VK_CONTROL) < 0;
  bool selection = e.caret != e.anchor;
  switch (key) {
    case VK_LEFT:
      // Without Shift, an arrow key first collapses a selection to its edge: for bytes 2 to 6,
      // Left goes to 2 and Right to 6, wherever the caret was.
      if (!shift && selection) return MoveCaret(hwnd, e, SelStart(e), false);
      return MoveCaret(hwnd, e, PreviousBoundary(e.text, e.caret), shift);
    case VK_RIGHT:
      if (!shift && selection) return MoveCaret(hwnd, e, SelEnd(e), false);
      return MoveCaret(hwnd, e, NextBoundary(e.text, e.caret), shift);
    case VK_HOME:
      return MoveCaret(hwnd, e, 0, shift);
    case VK_END:
      return MoveCaret(hwnd, e, e.text.size(), shift);
    case VK_DELETE:
      if (shift) {
        Copy(e);
        return ReplaceSelection(hwnd, e, "");
      }
      return DeleteAround(hwnd, e, true);
    case VK_INSERT:
      if (shift) return Paste(hwnd, e);
      if (control) return Copy(e);
      return;
    default:
      return;
  }
}

void Char(HWND hwnd, EditState& e, WPARAM ch) {
  auto byte = static_cast<unsigned char>(ch);
  // A two-byte character arrives as two WM_CHAR messages, and the first was held back. A second
  // byte below 0x40 cannot be a GBK trail byte, so the lead is dropped and the byte is handled by
  // itself.
  if (e.pendingLead >= 0) {
    std::string pair{static_cast<char>(e.pendingLead), static_cast<char>(byte)};
    e.pendingLead = -1;
    if (byte >= 0x40) return ReplaceSelection(hwnd, e, pair);
  }
  switch (ch) {
    case VK_BACK:
      return DeleteAround(hwnd, e, false);
    case kCtrlA:
      e.anchor = 0;
      return MoveCaret(hwnd, e, e.text.size(), true);
    case kCtrlC:
      return Copy(e);
    case kCtrlX:
      Copy(e);
      return ReplaceSelection(hwnd, e, "");
    case kCtrlV:
      return Paste(hwnd, e);
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return;  // Enter, Tab, Escape and other controls: nothing in one line
  if (IsDBCSLeadByte(byte)) {
    e.pendingLead = byte;
    return;
  }
  ReplaceSelection(hwnd, e, std::string(1, static_cast<char>(byte)));
}

// Finds the boundary nearest to a client x by measuring each prefix of the text. A tie keeps the
// left one: with characters 8 pixels wide, x 13 gives target 12, equally far from 8 and 16, and
// the result is the boundary at 8.
size_t PositionAt(HWND hwnd, const EditState& e, int x) {
  MeasureDC dc(e.font);
  int target = x - kMargin + e.scroll;
  size_t best = 0;
  int bestDistance = std::abs(target);
  for (size_t i = NextBoundary(e.text, 0); i <= e.text.size() && !e.text.empty();
       i = NextBoundary(e.text, i)) {
    int distance = std::abs(dc.Width(e.text, i) - target);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
    // NextBoundary stays at the end once it is there, so without this break the loop would not
    // finish.
    if (i == e.text.size()) break;
  }
  (void)hwnd;
  return best;
}

// Widens from pos to the nearest space on each side. In "ab cd" with pos 4, the anchor goes to 3
// and the caret to 5. Stepping by boundaries compares whole characters with the space, not trail
// bytes.
void SelectWordAt(HWND hwnd, EditState& e, size_t pos) {
  size_t start = pos;
  while (start > 0 && e.text[PreviousBoundary(e.text, start)] != ' ') start = PreviousBoundary(e.text, start);
  size_t end = pos;
  while (end < e.text.size() && e.text[end] != ' ') end = NextBoundary(e.text, end);
  e.anchor = start;
  MoveCaret(hwnd, e, end, true);
}

void ButtonDown(HWND hwnd, EditState& e, LPARAM lParam, WPARAM keys) {
  // Focus comes first because WM_SETFOCUS may scroll the text, and PositionAt depends on the
  // scroll.
  SetFocus(hwnd);
  size_t pos = PositionAt(hwnd, e, GET_X_LPARAM(lParam));
  e.selecting = true;
  SetCapture(hwnd);
  MoveCaret(hwnd, e, pos, keys & MK_SHIFT);
}

void MouseMove(HWND hwnd, EditState& e, LPARAM lParam) {
  if (!e.selecting || GetCapture() != hwnd) return;
  size_t pos = PositionAt(hwnd, e, GET_X_LPARAM(lParam));
  if (pos != e.caret) MoveCaret(hwnd, e, pos, true);
}

void ButtonUp(HWND hwnd, EditState& e) {
  if (!e.selecting) return;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window.
  e.selecting = false;
  if (GetCapture() == hwnd) ReleaseCapture();
}

void FillSpan(HDC hdc, int left, int right, int height, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{left, 0, right, height};
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

void Paint(HWND hwnd, EditState& e) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  HWND parent = GetParent(hwnd);
  // The parent may set the text colour and font of the DC while answering, so this comes before
  // the colour is read and the edit's font is selected.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(
        DefWindowProcA(hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, brush);

  HGDIOBJ previousFont = e.font ? SelectObject(hdc, e.font) : nullptr;
  MeasureDC dc(e.font);
  int height = dc.Height();
  int x0 = kMargin - e.scroll;
  COLORREF textColor = GetTextColor(hdc);
  int previousMode = SetBkMode(hdc, TRANSPARENT);
  // The whole text is drawn in the normal colour, then the selected part is painted over it with
  // the highlight.
  TextOutA(hdc, x0, 0, e.text.data(), static_cast<int>(e.text.size()));
  if (e.focused && e.caret != e.anchor) {
    size_t start = SelStart(e);
    size_t end = SelEnd(e);
    int left = x0 + dc.Width(e.text, start);
    int right = x0 + dc.Width(e.text, end);
    FillSpan(hdc, left, right, height, kHighlight);
    SetTextColor(hdc, kHighlightText);
    TextOutA(hdc, left, 0, e.text.data() + start, static_cast<int>(end - start));
    SetTextColor(hdc, textColor);
  }
  if (e.focused) {
    int caretX = x0 + dc.Width(e.text, e.caret);
    FillSpan(hdc, caretX, caretX + kCaretWidth, height, textColor);
  }
  SetBkMode(hdc, previousMode);
  if (previousFont) SelectObject(hdc, previousFont);
  EndPaint(hwnd, &ps);
}

void SetText(HWND hwnd, EditState& e, LPCSTR text) {
  e.text = SingleLine(text ? text : "");
  // Finds the last boundary not beyond the limit: with limit 5 and three two-byte characters, the
  // search below 6 gives 4.
  if (e.text.size() > e.limit) e.text.resize(PreviousBoundary(e.text, e.limit + 1));
  e.caret = e.anchor = 0;
  e.scroll = 0;
  e.pendingLead = -1;
  Changed(hwnd, e);
  Notify(hwnd, EN_CHANGE);
}

LRESULT GetText(const EditState& e, WPARAM size, LPSTR buffer) {
  if (!buffer || size == 0) return 0;
  size_t n = std::min(e.text.size(), static_cast<size_t>(size) - 1);
  std::copy_n(e.text.data(), n, buffer);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT SetSelection(HWND hwnd, EditState& e, WPARAM start, LPARAM end) {
  auto clampPos = [&](long pos) {
    return pos < 0 ? e.text.size() : std::min(static_cast<size_t>(pos), e.text.size());
  };
  // Narrowing to int first makes -1 come out negative whether the caller passed 32 or 64 bits of
  // it.
  long from = static_cast<long>(static_cast<int>(start));
  long to = static_cast<long>(static_cast<int>(end));
  // A negative start drops the selection and leaves the caret. Otherwise a negative end means the
  // end of the text, so 0 and -1 select everything with the caret last.
  if (from < 0) {
    e.anchor = e.caret;
  } else {
    e.anchor = clampPos(from);
    e.caret = clampPos(to);
  }
  Changed(hwnd, e);
  return 0;
}

LRESULT GetSelection(const EditState& e, WPARAM start, LPARAM end) {
  if (start) *reinterpret_cast<DWORD*>(start) = static_cast<DWORD>(SelStart(e));
  if (end) *reinterpret_cast<DWORD*>(end) = static_cast<DWORD>(SelEnd(e));
  // The result packs each offset into 16 bits; the pointers receive the full 32-bit values.
  return MAKELRESULT(SelStart(e), SelEnd(e));
}

void Focus(HWND hwnd, EditState& e, bool focused) {
  e.focused = focused;
  if (!focused) {
    Window* top = TopLevelOf(Find(hwnd));
    if (top) backend::Current().textInput(top->top->native, false, RECT{});
  }
  Changed(hwnd, e);
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    EditState& e = Edits()[hwnd];
    e.text = SingleLine(cs && cs->lpszName ? cs->lpszName : "");
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  auto found = Edits().find(hwnd);
  // Messages before WM_NCCREATE or after WM_NCDESTROY find no state and get the default handling.
  if (found == Edits().end()) return DefWindowProcA(hwnd, msg, wParam, lParam);
  EditState& e = found->second;
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, e);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since Paint fills the client area itself.
      return 1;
    case WM_KEYDOWN:
      KeyDown(hwnd, e, wParam);
      return 0;
    case WM_CHAR:
      Char(hwnd, e, wParam);
      return 0;
    case WM_IME_CHAR: {
      // The high byte is the lead and the low byte the trail: 0xB0A1 inserts B0 A1, while 0x0041
      // has no lead and inserts only 41.
      std::string pair{static_cast<char>(wParam >> 8), static_cast<char>(wParam & 0xFF)};
      ReplaceSelection(hwnd, e, (wParam >> 8) ? pair : pair.substr(1));
      return 0;
    }
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, e, lParam, wParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      SelectWordAt(hwnd, e, PositionAt(hwnd, e, GET_X_LPARAM(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, e, lParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, e);
      return 0;
    case WM_CAPTURECHANGED:
      e.selecting = false;
      return 0;
    case WM_SETFOCUS:
      Focus(hwnd, e, true);
      return 0;
    case WM_KILLFOCUS:
      Focus(hwnd, e, false);
      return 0;
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(wParam);
      ShowCaretArea(hwnd, e);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(e.font);
    case WM_SETTEXT:
      SetText(hwnd, e, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT:
      return GetText(e, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(e.text.size());
    case EM_GETSEL:
      return GetSelection(e, wParam, lParam);
    case EM_SETSEL:
      return SetSelection(hwnd, e, wParam, lParam);
    case EM_REPLACESEL:
      ReplaceSelection(hwnd, e, reinterpret_cast<LPCSTR>(lParam) ? reinterpret_cast<LPCSTR>(lParam) : "");
      return 0;
    case EM_LIMITTEXT:
      // Zero asks for the largest limit. Text already longer than a new limit is not cut here.
      e.limit = wParam ? static_cast<size_t>(wParam) : kMaximumLimit;
      return 0;
    case WM_COPY:
      Copy(e);
      return 0;
    case WM_CUT:
      Copy(e);
      ReplaceSelection(hwnd, e, "");
      return 0;
    case WM_PASTE:
      Paste(hwnd, e);
      return 0;
    case WM_CLEAR:
      ReplaceSelection(hwnd, e, "");
      return 0;
    case WM_NCDESTROY:
      Edits().erase(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user

// DefWindowProcA: what Win32's default processing does for what Sonabri relies on.
#include <algorithm>
#include <cstring>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/position_internal.h"
#include "platform/user/text_convert.h"
#include "platform/user/user.h"

namespace user {
namespace {

// The low four bits carry a detail of the command: SC_MOVE | HTCAPTION is 0xF012, and masked it is
// SC_MOVE (0xF010) again.
constexpr WPARAM kSysCommandMask = 0xFFF0;
constexpr COLORREF kDefaultTextColor = RGB(0, 0, 0);
constexpr COLORREF kDefaultBackColor = RGB(255, 255, 255);

LRESULT EraseWithClassBrush(Window* w, HDC hdc) {
  HBRUSH brush = w->windowClass->background;
  // Zero tells the sender that the background was not erased; a class without a brush leaves that
  // to the program's painting.
  if (!brush) return 0;
  RECT client{0, 0, w->width(), w->height()};
  FillRect(hdc, &client, brush);
  return 1;
}

LPCSTR ResizeCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return IDC_SIZENESW;
    default:
      return nullptr;
  }
}

// A child asks its parent first; the class cursor is set only by the window under the cursor.
LRESULT SetCursorFor(Window* w, WPARAM wParam, LPARAM lParam) {
  // Kept because the parent's handler may destroy this window; the pointer is looked up again
  // before it is used.
  HWND hwnd = w->handle;
  if (w->parent && SendMessageA(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  if (!(w = Find(hwnd))) return FALSE;
  // Hit codes are signed: HTERROR arrives as 0xFFFE and must read as -2.
  LRESULT hit = static_cast<short>(LOWORD(lParam));
  if (LPCSTR shape = ResizeCursor(hit)) {
    SetCursor(LoadCursorA(nullptr, shape));
    return TRUE;
  }
  if (hit == HTCLIENT) {
    // The message came up from a child, which is the window under the cursor. FALSE sends the
    // decision back down, and the child then sets its own class cursor.
    if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
    // A class without a cursor leaves the current one alone, so a program may set its own while
    // the mouse moves.
    if (w->windowClass->cursor) SetCursor(w->windowClass->cursor);
    return TRUE;
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return FALSE;
}

LRESULT SysCommand(Window* w, WPARAM wParam) {
  // A command sent to a child acts on the top-level window around it.
  HWND top = TopLevelOf(w)->handle;
  switch (wParam & kSysCommandMask) {
    case SC_MOVE:
      // The bare command, with no detail bits, asks for a move by keyboard, which does nothing
      // here; only a drag from the caption starts one.
      if (wParam != SC_MOVE) StartMoveSize(top, HTCAPTION);
      return 0;
    case SC_SIZE:
      // Undoes the sum in NonClientButtonDown: the top left corner, HTTOPLEFT (13), is sent as 13
      // - 10 + 1 = 4 and becomes 10 + 3 = 13 again.
      if (wParam != SC_SIZE) StartMoveSize(top, HTLEFT + static_cast<LRESULT>((wParam & 0x0F) - 1));
      return 0;
    case SC_CLOSE:
      SendMessageA(top, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE:
      ShowWindow(top, SW_MINIMIZE);
      return 0;
    case SC_MAXIMIZE:
      ShowWindow(top, SW_MAXIMIZE);
      return 0;
    case SC_RESTORE:
      ShowWindow(top, SW_RESTORE);
      return 0;
    default:
      return 0;
  }
}

// The frame codes Win32 turns into a sizing command (WMSZ_ order: left, right, top, ...).
LRESULT NonClientButtonDown(Window* w, WPARAM hit) {
  // Goes through WM_SYSCOMMAND instead of starting the drag directly, so the window's own
  // procedure can see or refuse it.
  if (hit == HTCAPTION) return SendMessageA(w->handle, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
  if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
    return SendMessageA(w->handle, WM_SYSCOMMAND, SC_SIZE | (hit - HTLEFT + 1), 0);
  }
  return 0;
}

LRESULT WindowPosChanged(Window* w, const WINDOWPOS* wp) {
  HWND hwnd = w->handle;
  if (!(wp->flags & SWP_NOMOVE)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  // A WM_MOVE handler may have destroyed the window; then there is no size to report.
  if (!(w = Find(hwnd))) return 0;
  if (!(wp->flags & SWP_NOSIZE)) {
    // A minimised window reports a size of zero, whatever its rectangle holds.
    LPARAM size = w->iconic ? 0 : MAKELPARAM(w->width(), w->height());
    SendMessageA(hwnd, WM_SIZE, SizeKind(w), size);
  }
  return 0;
}

LRESULT GetText(Window* w, WPARAM size, LPSTR buffer) {
  if (!buffer || size == 0) return 0;
  // The size includes the closing zero: with room for 4, "Sonata" is cut to "Son" and 3 is
  // returned.
  size_t n = std::min(w->text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(buffer, w->text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT SetText(Window* w, LPCSTR text) {
  w->text = text ? text : "";
  // Only a top-level window has a title on the display. The text is stored as ANSI, and the
  // backend takes UTF-8.
  if (w->top) backend::Current().setTitle(w->top->native, Utf8FromAnsi(w->text).c_str());
  return TRUE;
}

LRESULT KeyWithAlt(Window* w, WPARAM key, LPARAM lParam) {
  constexpr LPARAM kAltDown = 1 << 29;
  // F10 alone also arrives as a system key, so the Alt bit is tested. The close goes to the
  // top-level window even when a child has the focus.
  if (key == VK_F4 && (lParam & kAltDown)) SendMessageA(TopLevelOf(w)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

// Sets the colours for the control's text and returns the brush for its background, as the sender
// of WM_CTLCOLOR messages expects.
LRESULT DefaultControlColors(HDC hdc) {
  SetTextColor(hdc, kDefaultTextColor);
  SetBkColor(hdc, kDefaultBackColor);
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

}  // namespace
}  // namespace user

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  user::Window* w = user::Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName) w->text = cs->lpszName;
      // Zero here would make the window's creation fail.
      return TRUE;
    }
    case WM_NCHITTEST:
      // The whole window counts as client area; a window gets a caption or sizing edges only by
      // answering this message itself.
      return HTCLIENT;
    case WM_ERASEBKGND:
      return user::EraseWithClassBrush(w, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // An empty paint still marks the window as painted; without it WM_PAINT would come again and
      // again.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      return user::SetCursorFor(w, wParam, lParam);
    case WM_MOUSEWHEEL:
      // An unhandled wheel turn climbs from parent to parent and ends with 0 at the top-level
      // window.
      return w->parent ? SendMessageA(w->parent, msg, wParam, lParam) : 0;
    case WM_SYSCOMMAND:
      return user::SysCommand(w, wParam);
    case WM_NCLBUTTONDOWN:
      return user::NonClientButtonDown(w, wParam);
    case WM_CLOSE:
      // A program that wants to ask first or stay open handles WM_CLOSE itself and does not pass
      // it on.
      DestroyWindow(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED:
      return user::WindowPosChanged(w, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_GETTEXT:
      return user::GetText(w, wParam, reinterpret_cast<LPSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETTEXT:
      return user::SetText(w, reinterpret_cast<LPCSTR>(lParam));
    case WM_SYSKEYDOWN:
      return user::KeyWithAlt(w, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return user::DefaultControlColors(reinterpret_cast<HDC>(wParam));
    case WM_MOUSEACTIVATE:
      return 1;  // MA_ACTIVATE
    case WM_NCACTIVATE:
      return TRUE;
    case WM_NCCALCSIZE:
      return 0;
    default:
      return 0;
  }
}

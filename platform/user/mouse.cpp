// Mouse messages: backend mouse events are hit-tested through the window tree
// (WM_NCHITTEST from the topmost window down), then WM_SETCURSOR, then the
// mouse message; double clicks, capture, and hover and leave tracking.
#include "platform/user/input.h"

#include <algorithm>
#include <cstdlib>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/user/keyboard.h"
#include "platform/user/layered_internal.h"
#include "platform/user/messages_internal.h"
#include "platform/user/mouse_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

// Turns backend mouse events into messages for one chosen window. OnMouseMove and OnMouseButton
// store the cursor, let a running move or size take the event, then ask Target for the window,
// send WM_SETCURSOR if nothing holds the capture, and queue the mouse message. Capture, tracking
// and the last click live in the one MouseState that Mouse returns, which the Win32 calls at the
// end read and change as well. Sent messages run window procedures that may destroy windows, so
// handles go through Find again before further use.
constexpr DWORD kDoubleClickTime = 500;
// The full width of a box centred on the first click. IsDoubleClick compares with half of it, so a
// second click 2 pixels away still counts and one 3 pixels away does not.
constexpr int kDoubleClickWidth = 4;   // SM_CXDOUBLECLK
constexpr int kDoubleClickHeight = 4;  // SM_CYDOUBLECLK
constexpr int kHoverWidth = 4;         // SM_CXMOUSEHOVER
constexpr int kHoverHeight = 4;

int ButtonKey(int button) {
  switch (button) {
    case 1:
      return VK_LBUTTON;
    case 2:
      return VK_MBUTTON;
    default:
      return VK_RBUTTON;
  }
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN; up is +1 and double click +2.
UINT ButtonDownMessage(int button, bool client) {
  switch (button) {
    case 1:
      return client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN;
    case 2:
      return client ? WM_MBUTTONDOWN : WM_NCMBUTTONDOWN;
    default:
      return client ? WM_RBUTTONDOWN : WM_NCRBUTTONDOWN;
  }
}

// The far edges are outside: a window 100 wide holds x from 0 to 99. The region is tested in
// coordinates relative to the window's own corner.
bool Contains(const Window* w, POINT screen) {
  POINT origin = ScreenOrigin(w);
  int x = screen.x - origin.x;
  int y = screen.y - origin.y;
  if (x < 0 || y < 0 || x >= w->width() || y >= w->height()) return false;
  if (!w->parent && LetsPointThrough(w, x, y)) return false;
  if (!w->region) return true;
  return PtInRegion(w->region, x, y);
}

// Children first, topmost first; HTTRANSPARENT passes the point to what lies beneath.
HWND HitTestIn(Window* w, POINT screen, LRESULT* hit) {
  HWND hwnd = w->handle;
  // A copy, because a WM_NCHITTEST handler may create or destroy children while the list is being
  // walked.
  std::vector<HWND> children = w->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Window* child = Find(*it);
    if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED) || !Contains(child, screen))
      continue;
    if (HWND found = HitTestIn(child, screen, hit)) return found;
  }
  // The handlers of the children may have destroyed this window, so from here on the handle is
  // used and not w.
  if (!Find(hwnd)) return nullptr;
  LRESULT code = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (code == HTTRANSPARENT || !Find(hwnd)) return nullptr;
  *hit = code;
  return hwnd;
}

POINT ClientPoint(HWND hwnd, POINT screen) {
  ScreenToClient(hwnd, &screen);
  return screen;
}

// Callers pass null when the cursor is over a non-client area, so moving from a window's client
// area to its own caption counts as leaving it.
void UpdateTracking(HWND under, DWORD now) {
  MouseState& mouse = Mouse();
  Tracking& t = mouse.tracking;
  mouse.under = under;
  if (!t.hwnd) return;
  if (t.hwnd != under) {
    if (t.flags & TME_LEAVE) Post(t.hwnd, WM_MOUSELEAVE, 0, 0);
    // Leaving ends a pending hover too; the window must call TrackMouseEvent again to be told
    // more.
    t = Tracking{};
    return;
  }
  // Half of 4 is 2: a hover started at x 100 keeps its clock at 102, while 103 restarts it around
  // the new point.
  if (std::abs(mouse.cursor.x - t.hoverPoint.x) > kHoverWidth / 2 ||
      std::abs(mouse.cursor.y - t.hoverPoint.y) > kHoverHeight / 2) {
    t.hoverStart = now;
    t.hoverPoint = mouse.cursor;
  }
}

HWND Target(POINT screen, LRESULT* hit) {
  // The capture window gets the event as a client hit wherever the cursor is, without
  // WM_NCHITTEST. The handle of a destroyed window fails Find, and hit testing takes over.
  if (Find(Mouse().capture)) {
    *hit = HTCLIENT;
    return Mouse().capture;
  }
  return HitTest(screen, hit);
}

// A button pressed on a child is told to each of its ancestors first, up to
// the first child that asked not to tell (WS_EX_NOPARENTNOTIFY).
void NotifyParents(HWND target, UINT msg, POINT screen) {
  Window* w = Find(target);
  while (w && w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND parent = w->parent;
    POINT at = ClientPoint(parent, screen);
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), MAKELPARAM(at.x, at.y));
    // Looked up again by handle, since the parent may have been destroyed while handling the
    // notification.
    w = Find(parent);
  }
}

// A press right after a double click starts a new pair, so four quick presses give single, double,
// single, double. The unsigned time difference survives a clock wrap: 0xFFFFFFF6 to 100 is 110 ms.
bool IsDoubleClick(HWND target, int button, POINT at, DWORD now) {
  Window* w = Find(target);
  const Click& last = Mouse().lastClick;
  return w && (w->windowClass->style & CS_DBLCLKS) && !last.wasDouble && last.hwnd == target &&
         last.button == button && now - last.time <= kDoubleClickTime &&
         std::abs(at.x - last.at.x) <= kDoubleClickWidth / 2 &&
         std::abs(at.y - last.at.y) <= kDoubleClickHeight / 2;
}

// Client messages carry the key flags and a client point, non-client ones the
// hit code and the screen point.
void QueueMouseMessage(HWND target, UINT msg, LRESULT hit, POINT screen) {
  if (hit == HTCLIENT) {
    POINT client = ClientPoint(target, screen);
    QueueInput(target, msg, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
  } else {
    QueueInput(target, msg, static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y));
  }
}

}  // namespace

MouseState& Mouse() {
  static MouseState state;
  return state;
}

void OnMouseMove(const backend::Event& e) {
  MouseState& mouse = Mouse();
  POINT at{e.x, e.y};
  // Stored before anything is sent, so that a handler calling GetCursorPos sees the new position.
  NoteCursor(at);
  if (MovingOrSizing()) {
    ContinueMoveSize(at);
    return;
  }
  LRESULT hit = HTNOWHERE;
  HWND target = Target(at, &hit);
  // Done even when there is no target, so a tracked window hears of the cursor leaving for a place
  // where no window takes the hit.
  UpdateTracking(hit == HTCLIENT ? target : nullptr, backend::Current().now());
  if (!target) return;
  if (!Find(mouse.capture))
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
  if (!Find(target)) return;
  QueueMouseMessage(target, hit == HTCLIENT ? WM_MOUSEMOVE : WM_NCMOUSEMOVE, hit, at);
}

void OnMouseButton(const backend::Event& e) {
  MouseState& mouse = Mouse();
  bool down = e.type == backend::EventType::MouseDown;
  POINT at{e.x, e.y};
  NoteCursor(at);
  // Set before the message is queued, because MouseKeyFlags reads it: a press carries its own
  // button's flag and a release does not.
  SetKeyState(ButtonKey(e.button), down);
  // Without a window manager nothing can restore a minimised window but a click on it.
  if (Window* pressed = TopLevelOfNative(e.window); down && pressed && pressed->iconic) {
    // Restored before the hit test below, so the same press is tested against the window in its
    // restored place.
    ShowWindow(pressed->handle, SW_RESTORE);
  }
  if (MovingOrSizing()) {
    // Releasing the left button ends the drag; other button events during it are swallowed.
    if (!down && e.button == 1) EndMoveSize();
    return;
  }
  LRESULT hit = HTNOWHERE;
  HWND target = Target(at, &hit);
  if (!target) return;
  UINT clientDown = ButtonDownMessage(e.button, true);
  if (!Find(mouse.capture)) {
    // WM_SETCURSOR is given the client form of the message even over a caption or border.
    UINT mouseMsg = down ? clientDown : clientDown + 1;
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, mouseMsg));
  }
  if (!Find(target)) return;
  if (down) {
    // Activation comes before the press is queued. The target is looked up again after it, as it
    // may be gone by then.
    Activate(TopLevelOf(Find(target))->handle);
    if (!Find(target)) return;
  }
  DWORD now = backend::Current().now();
  UINT msg = ButtonDownMessage(e.button, hit == HTCLIENT);
  if (!down) {
    msg += 1;
  } else if (IsDoubleClick(target, e.button, at, now)) {
    msg += 2;
    // Marks the pair as used up, so that a third quick press is a single one.
    mouse.lastClick.wasDouble = true;
  } else {
    // Stored before the parents are notified, so their handlers already see this press as the last
    // click.
    mouse.lastClick = Click{target, e.button, now, at, false};
    if (hit == HTCLIENT) NotifyParents(target, msg, at);
    if (!Find(target)) return;
  }
  QueueMouseMessage(target, msg, hit, at);
}

// The wheel goes by the last stored cursor, and the message carries the screen point even over a
// client area. The cast to short keeps the sign: -120 becomes 0xFF88 in the high word.
void OnMouseWheel(const backend::Event& e) {
  if (MovingOrSizing()) return;
  LRESULT hit = HTNOWHERE;
  HWND target = Target(Mouse().cursor, &hit);
  if (!target) return;
  const WPARAM wParam = MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(static_cast<short>(e.wheel)));
  QueueInput(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(Mouse().cursor.x, Mouse().cursor.y));
}

void OnMouseLeave() {
  // With a capture or a drag under way the mouse still belongs to a window, so the pointer leaving
  // is not reported.
  if (!Find(Mouse().capture) && !MovingOrSizing()) UpdateTracking(nullptr, backend::Current().now());
}

// A window shown, hidden, moved or covered may leave the pointer over another:
// the tracked window is told it left, as Win32's synthetic mouse move does.
void RecheckPointer() {
  MouseState& mouse = Mouse();
  // Without a tracked window nobody needs telling, and the WM_NCHITTEST round is spared.
  if (!Find(mouse.tracking.hwnd) || Find(mouse.capture) || MovingOrSizing()) return;
  LRESULT hit = HTNOWHERE;
  HWND under = HitTest(mouse.cursor, &hit);
  if (under == mouse.tracking.hwnd && hit == HTCLIENT) return;
  UpdateTracking(hit == HTCLIENT ? under : nullptr, backend::Current().now());
}

// The signed difference works across a clock wrap: start 0xFFFFFF00, now 0x90 and a hover time of
// 400 give exactly 400, which is due. Clearing TME_HOVER makes it one message per request, while
// leave tracking goes on.
void PostDueHover(DWORD now) {
  Tracking& t = Mouse().tracking;
  if (!Find(t.hwnd) || !(t.flags & TME_HOVER) ||
      static_cast<int32_t>(now - t.hoverStart) < static_cast<int32_t>(t.hoverTime))
    return;
  POINT client = ClientPoint(t.hwnd, Mouse().cursor);
  t.flags &= ~TME_HOVER;
  Post(t.hwnd, WM_MOUSEHOVER, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

// How long the hover still has to wait, or -1 when none is pending. Start 1000 with 400 ms gives
// 250 at time 1150 and 0 once overdue.
long MillisecondsToHover(DWORD now) {
  const Tracking& t = Mouse().tracking;
  if (!Find(t.hwnd) || !(t.flags & TME_HOVER)) return -1;
  return std::max(0L, static_cast<long>(static_cast<int32_t>(t.hoverStart + t.hoverTime - now)));
}

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (IsKeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (IsKeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (IsKeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (IsKeyDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (IsKeyDown(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// GetKeyState sets the top bit of its short while the key is down, which makes the value negative.
bool IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

void NoteCursor(POINT screen) { Mouse().cursor = screen; }

// Top-level windows are tried from the back of the order, which is the top. One that answers
// HTTRANSPARENT lets the next one below be tried.
HWND HitTest(POINT screen, LRESULT* hitCode) {
  LRESULT hit = HTNOWHERE;
  std::vector<HWND> order = TopLevelOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* top = Find(*it);
    if (!top || !IsShown(top) || (top->style & WS_DISABLED) || !Contains(top, screen)) continue;
    if (HWND found = HitTestIn(top, screen, &hit)) {
      if (hitCode) *hitCode = hit;
      return found;
    }
  }
  if (hitCode) *hitCode = HTNOWHERE;
  return nullptr;
}

}  // namespace user

using user::Find;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* event) {
  if (!event || event->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  // There is one tracking record for the whole program, so a request for another window replaces
  // the earlier one.
  user::Tracking& t = user::Mouse().tracking;
  if (event->dwFlags & TME_QUERY) {
    event->dwFlags = t.flags;
    event->hwndTrack = t.hwnd;
    event->dwHoverTime = t.hoverTime;
    return TRUE;
  }
  if (!Find(event->hwndTrack)) return FALSE;
  DWORD wanted = event->dwFlags & (TME_HOVER | TME_LEAVE);
  if (event->dwFlags & TME_CANCEL) {
    // Cancelling drops just the flags named, and the record is cleared once none remain.
    if (t.hwnd == event->hwndTrack) t.flags &= ~wanted;
    if (!t.flags) t = user::Tracking{};
    return TRUE;
  }
  // Asking to track a window the cursor is not over tells at once that it left.
  if (event->hwndTrack != user::Mouse().under) {
    if (wanted & TME_LEAVE) user::Post(event->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  if (t.hwnd != event->hwndTrack) t = user::Tracking{event->hwndTrack, 0, user::kDefaultHoverTime, 0, {}};
  // Flags add up: asking for leave and later for hover keeps both.
  t.flags |= wanted;
  if (wanted & TME_HOVER) {
    t.hoverTime = event->dwHoverTime == HOVER_DEFAULT ? user::kDefaultHoverTime : event->dwHoverTime;
    t.hoverStart = backend::Current().now();
    t.hoverPoint = user::Mouse().cursor;
  }
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = user::Mouse().capture;
  if (!Find(hwnd)) return previous;
  // Stored before WM_CAPTURECHANGED is sent, so the old owner's handler sees the new one in
  // GetCapture.
  user::Mouse().capture = hwnd;
  backend::Current().captureMouse(true);
  if (previous && previous != hwnd && Find(previous)) {
    SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = user::Mouse().capture;
  // Cleared first, so a handler that calls ReleaseCapture again finds no previous owner and no
  // second message is sent.
  user::Mouse().capture = nullptr;
  backend::Current().captureMouse(false);
  if (previous && Find(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Find(user::Mouse().capture) ? user::Mouse().capture : nullptr; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = user::Mouse().cursor;  // where the last mouse event put it
  return TRUE;
}

// This sends WM_NCHITTEST, so calling it can run window procedures.
HWND WindowFromPoint(POINT point) { return user::HitTest(point, nullptr); }

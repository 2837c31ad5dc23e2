// Mouse input: backend events are hit-tested through the window tree
// (WM_NCHITTEST from the topmost window down), then WM_SETCURSOR, then the
// mouse message; double clicks, capture, hover and leave tracking, and the
// moving and sizing that DefWindowProcA starts.
#include "platform/user/input.h"

#include <algorithm>
#include <cstdlib>

#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/user/keyboard.h"
#include "platform/user/messages_internal.h"
#include "platform/user/paint_internal.h"
#include "platform/user/position_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

// A press counts as the second of a double click within 500 ms and, as the widths are halved when
// compared, within 2 pixels each way of the first.
constexpr DWORD kDoubleClickTime = 500;
constexpr int kDoubleClickWidth = 4;   // SM_CXDOUBLECLK
constexpr int kDoubleClickHeight = 4;  // SM_CYDOUBLECLK
constexpr DWORD kDefaultHoverTime = 400;
constexpr int kHoverWidth = 4;         // SM_CXMOUSEHOVER
constexpr int kHoverHeight = 4;

// The last press that could begin a double click. wasDouble marks one already used up, so a third
// quick press is a single click again and can itself begin the next pair.
struct Click {
  HWND hwnd = nullptr;
  int button = 0;
  DWORD time = 0;
  POINT at{};
  bool wasDouble = false;
};

// The one TrackMouseEvent request in force, for a single window at a time. The hover clock runs
// from hoverStart and starts over when the cursor strays from hoverPoint.
struct Tracking {
  HWND hwnd = nullptr;
  DWORD flags = 0;
  DWORD hoverTime = kDefaultHoverTime;
  DWORD hoverStart = 0;
  POINT hoverPoint{};
};

// A move or size by the mouse in progress; a null hwnd means none. Each step is worked out from
// start and startRect rather than from the previous step, so clamping leaves no drift and Escape
// can restore the first rectangle.
struct MoveSize {
  HWND hwnd = nullptr;
  LRESULT hit = 0;
  POINT start{};
  RECT startRect{};
  MINMAXINFO limits{};
};

// The mouse state shared by the functions here. It holds bare window handles, and a message
// handler can destroy a window at any time, so they are looked up with Find before the window is
// used.
struct MouseState {
  std::deque<backend::Event> events;
  POINT cursor{};
  HWND capture = nullptr;
  HWND under = nullptr;  // the window whose client area holds the cursor
  Click lastClick;
  Tracking tracking;
  MoveSize moveSize;
};

MouseState& M() {
  static MouseState state;
  return state;
}

int ButtonKey(int button) {
  switch (button) {
    case 1: return VK_LBUTTON;
    case 2: return VK_MBUTTON;
    default: return VK_RBUTTON;
  }
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN; up is +1 and double click +2.
UINT ButtonDownMessage(int button, bool client) {
  switch (button) {
    case 1: return client ? WM_LBUTTONDOWN : WM_NCLBUTTONDOWN;
    case 2: return client ? WM_MBUTTONDOWN : WM_NCMBUTTONDOWN;
    default: return client ? WM_RBUTTONDOWN : WM_NCRBUTTONDOWN;
  }
}

bool Contains(const Window* w, POINT screen) {
  POINT origin = ScreenOrigin(w);
  int x = screen.x - origin.x;
  int y = screen.y - origin.y;
  // The right and bottom edges lie outside: a window 100 wide holds x from 0 to 99. The region is
  // tested in the window's own coordinates.
  if (x < 0 || y < 0 || x >= w->width() || y >= w->height()) return false;
  if (!w->region) return true;
  return PtInRegion(w->region, x, y);
}

// Children first, topmost first; HTTRANSPARENT passes the point to what lies beneath.
HWND HitTestIn(Window* w, POINT screen, LRESULT* hit) {
  HWND hwnd = w->handle;
  // A copy, because the WM_NCHITTEST handlers called below may create, destroy or reorder children
  // while the loop runs. For the same reason each child is looked up again, and so is this window
  // after the loop.
  std::vector<HWND> children = w->children;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Window* child = Find(*it);
    // A hidden or disabled child is passed over with everything in it, so the point falls to a
    // sibling beneath or to the parent.
    if (!child || !(child->style & WS_VISIBLE) || (child->style & WS_DISABLED) || !Contains(child, screen)) continue;
    if (HWND found = HitTestIn(child, screen, hit)) return found;
  }
  if (!Find(hwnd)) return nullptr;
  LRESULT code = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  if (code == HTTRANSPARENT || !Find(hwnd)) return nullptr;
  *hit = code;
  return hwnd;
}

Window* TopLevelOfNative(backend::NativeWindow native) {
  for (HWND hwnd : TopLevelOrder()) {
    Window* w = Find(hwnd);
    if (w && w->top && w->top->native == native) return w;
  }
  return nullptr;
}

POINT ClientPoint(HWND hwnd, POINT screen) {
  ScreenToClient(hwnd, &screen);
  return screen;
}

// Records which window's client area holds the cursor. When the tracked window is no longer that
// one, it posts WM_MOUSELEAVE if asked for and drops the request, so a program must ask again
// after each leave.
void UpdateTracking(HWND under, DWORD now) {
  MouseState& m = M();
  Tracking& t = m.tracking;
  m.under = under;
  if (!t.hwnd) return;
  if (t.hwnd != under) {
    if (t.flags & TME_LEAVE) Post(t.hwnd, WM_MOUSELEAVE, 0, 0);
    t = Tracking{};
    return;
  }
  // A move of up to 2 pixels from the hover point still counts as resting; a longer one restarts
  // the hover time from here.
  if (std::abs(m.cursor.x - t.hoverPoint.x) > kHoverWidth / 2 || std::abs(m.cursor.y - t.hoverPoint.y) > kHoverHeight / 2) {
    t.hoverStart = now;
    t.hoverPoint = m.cursor;
  }
}

// A live capture window receives the mouse wherever the cursor is, as if over its client area, so
// client coordinates may then be negative or beyond its size. Otherwise the hit test decides.
HWND Target(POINT screen, LRESULT* hit) {
  if (Find(M().capture)) {
    *hit = HTCLIENT;
    return M().capture;
  }
  return HitTest(screen, hit);
}

void ContinueMoveSize(POINT at) {
  MoveSize& ms = M().moveSize;
  int dx = at.x - ms.start.x;
  int dy = at.y - ms.start.y;
  RECT r = ms.startRect;
  if (ms.hit == HTCAPTION) {
    SetWindowPos(ms.hwnd, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const MINMAXINFO& lim = ms.limits;
  // std::clamp needs its lower bound not above the upper one, so a maximum smaller than the
  // minimum is raised to the minimum.
  auto clampWidth = [&](int w) { return std::clamp(w, lim.ptMinTrackSize.x, std::max(lim.ptMinTrackSize.x, lim.ptMaxTrackSize.x)); };
  auto clampHeight = [&](int h) { return std::clamp(h, lim.ptMinTrackSize.y, std::max(lim.ptMinTrackSize.y, lim.ptMaxTrackSize.y)); };
  bool left = ms.hit == HTLEFT || ms.hit == HTTOPLEFT || ms.hit == HTBOTTOMLEFT;
  bool right = ms.hit == HTRIGHT || ms.hit == HTTOPRIGHT || ms.hit == HTBOTTOMRIGHT;
  bool top = ms.hit == HTTOP || ms.hit == HTTOPLEFT || ms.hit == HTTOPRIGHT;
  bool bottom = ms.hit == HTBOTTOM || ms.hit == HTBOTTOMLEFT || ms.hit == HTBOTTOMRIGHT;
  int width = r.right - r.left;
  int height = r.bottom - r.top;
  if (right) width = clampWidth(width + dx);
  if (left) width = clampWidth(width - dx);
  if (bottom) height = clampHeight(height + dy);
  if (top) height = clampHeight(height - dy);
  // Dragging the left or top edge keeps the opposite edge still, even when the size is clamped.
  // For a window from 100 to 400 with minimum width 120, dragging the left edge by 250 asks for
  // 50, gets 120, and x becomes 400 - 120 = 280.
  int x = left ? r.right - width : r.left;
  int y = top ? r.bottom - height : r.top;
  SetWindowPos(ms.hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void EndMoveSize() {
  M().moveSize = MoveSize{};
  backend::Current().captureMouse(false);
}

void OnMouseMove(const backend::Event& e) {
  MouseState& m = M();
  POINT at{e.x, e.y};
  // Stored before anything else, since UpdateTracking and handlers that call GetCursorPos read it.
  NoteCursor(at);
  // During a move or size the mouse drives the window and no mouse message is queued.
  if (Find(m.moveSize.hwnd)) {
    ContinueMoveSize(at);
    return;
  }
  LRESULT hit = HTNOWHERE;
  HWND target = Target(at, &hit);
  UpdateTracking(hit == HTCLIENT ? target : nullptr, backend::Current().now());
  if (!target) return;
  if (!Find(m.capture)) SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
  // The WM_SETCURSOR handler may have destroyed the target.
  if (!Find(target)) return;
  if (hit == HTCLIENT) {
    POINT client = ClientPoint(target, at);
    QueueInput(target, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
  } else {
    QueueInput(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(at.x, at.y));
  }
}

// A button pressed on a child is told to each of its ancestors first, up to
// the first child that asked not to tell (WS_EX_NOPARENTNOTIFY).
void NotifyParents(HWND target, UINT msg, POINT screen) {
  Window* w = Find(target);
  while (w && w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND parent = w->parent;
    POINT at = ClientPoint(parent, screen);
    SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), MAKELPARAM(at.x, at.y));
    // Looked up afresh, because the handler of WM_PARENTNOTIFY may have destroyed the parent.
    w = Find(parent);
  }
}

bool IsDoubleClick(HWND target, int button, POINT at, DWORD now) {
  Window* w = Find(target);
  const Click& last = M().lastClick;
  // The unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to 0x40
  // is 320 ms, still within the limit.
  return w && (w->windowClass->style & CS_DBLCLKS) && !last.wasDouble && last.hwnd == target &&
         last.button == button && now - last.time <= kDoubleClickTime &&
         std::abs(at.x - last.at.x) <= kDoubleClickWidth / 2 && std::abs(at.y - last.at.y) <= kDoubleClickHeight / 2;
}

// Turns a press or release into messages in order: WM_SETCURSOR, activation of the top-level
// window for a press, WM_PARENTNOTIFY, then the queued button message. Each step can run program
// code that destroys the target, hence the repeated lookups.
void OnMouseButton(const backend::Event& e) {
  MouseState& m = M();
  bool down = e.type == backend::EventType::MouseDown;
  POINT at{e.x, e.y};
  NoteCursor(at);
  // Set before the message is built, so that MouseKeyFlags includes the button in its own press
  // and leaves it out of its release.
  SetKeyState(ButtonKey(e.button), down);
  // Without a window manager nothing can restore a minimised window but a click on it.
  if (Window* pressed = TopLevelOfNative(e.window); down && pressed && pressed->iconic) {
    ShowWindow(pressed->handle, SW_RESTORE);
  }
  if (Find(m.moveSize.hwnd)) {
    // Only the left button's release ends the move or size; other button events are swallowed
    // meanwhile.
    if (!down && e.button == 1) EndMoveSize();
    return;
  }
  LRESULT hit = HTNOWHERE;
  HWND target = Target(at, &hit);
  if (!target) return;
  UINT clientDown = ButtonDownMessage(e.button, true);
  if (!Find(m.capture)) {
    UINT mouseMsg = down ? clientDown : clientDown + 1;
    SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, mouseMsg));
  }
  if (!Find(target)) return;
  if (down) {
    Activate(TopLevelOf(Find(target))->handle);
    if (!Find(target)) return;
  }
  DWORD now = backend::Current().now();
  UINT msg = ButtonDownMessage(e.button, hit == HTCLIENT);
  if (!down) {
    msg += 1;
  } else if (IsDoubleClick(target, e.button, at, now)) {
    msg += 2;
    m.lastClick.wasDouble = true;
  } else {
    m.lastClick = Click{target, e.button, now, at, false};
    if (hit == HTCLIENT) NotifyParents(target, msg, at);
    if (!Find(target)) return;
  }
  if (hit == HTCLIENT) {
    POINT client = ClientPoint(target, at);
    // Client messages carry key flags and client coordinates; the non-client ones below carry the
    // hit code and screen coordinates.
    QueueInput(target, msg, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
  } else {
    QueueInput(target, msg, static_cast<WPARAM>(hit), MAKELPARAM(at.x, at.y));
  }
}

void OnWindowEvent(const backend::Event& e) {
  Window* top = TopLevelOfNative(e.window);
  if (!top) return;
  HWND hwnd = top->handle;
  switch (e.type) {
    case backend::EventType::WindowMoved:
      // Acts only on a real difference, so the event that echoes our own SetWindowPos does not
      // start another. The place of a minimised window is ignored, leaving its rectangle alone.
      if (!top->iconic && (top->rect.left != e.x || top->rect.top != e.y)) {
        SetWindowPos(hwnd, nullptr, e.x, e.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case backend::EventType::WindowResized:
      // For this event x and y carry the new width and height.
      if (!top->iconic && (top->width() != e.x || top->height() != e.y)) {
        SetWindowPos(hwnd, nullptr, 0, 0, e.x, e.y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case backend::EventType::WindowExposed: {
      Region all = RectRegion(0, 0, top->width(), top->height());
      cairo_region_union(top->top->dirty.get(), all.get());
      break;
    }
    case backend::EventType::WindowClose: SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case backend::EventType::WindowMinimized:
      if (!top->iconic) ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case backend::EventType::WindowRestored:
      if (top->iconic) ShowWindow(hwnd, SW_RESTORE);
      break;
    case backend::EventType::FocusGained: Activate(hwnd); break;
    case backend::EventType::FocusLost: OnFocusLost(hwnd); break;
    default: break;
  }
}

// As the session ends: every window of the program's own is asked to close, as by its close box.
void CloseTopLevelWindows() {
  for (HWND hwnd : TopLevelOrder()) {
    Window* w = Find(hwnd);
    // Owned windows are skipped because they are destroyed with their owners. The message is
    // posted, so each program window handles it in its own message loop and may still refuse.
    if (w && !w->owner && !w->destroying) Post(hwnd, WM_CLOSE, 0, 0);
  }
}

void Handle(const backend::Event& e) {
  switch (e.type) {
    case backend::EventType::Quit: CloseTopLevelWindows(); break;
    case backend::EventType::MouseMove: OnMouseMove(e); break;
    case backend::EventType::MouseDown:
    case backend::EventType::MouseUp: OnMouseButton(e); break;
    case backend::EventType::MouseLeave:
      // With a capture or a move in progress the mouse still belongs to a window, so leaving the
      // native window does not count as leaving it.
      if (!Find(M().capture) && !Find(M().moveSize.hwnd)) UpdateTracking(nullptr, backend::Current().now());
      break;
    case backend::EventType::KeyDown:
    case backend::EventType::KeyUp:
      if (e.key == VK_ESCAPE && Find(M().moveSize.hwnd)) {
        // Escape puts the window back at the rectangle it had when the move or size began, and the
        // key goes no further.
        RECT r = M().moveSize.startRect;
        SetWindowPos(M().moveSize.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        EndMoveSize();
        break;
      }
      OnKeyEvent(e);
      break;
    case backend::EventType::Text: OnTextEvent(e); break;
    case backend::EventType::Wake: break;  // the loop looks at the inbox anyway
    default: OnWindowEvent(e); break;
  }
}

}  // namespace

bool FetchEvents(int timeoutMs) {
  // With events still waiting the timeout is 0, so the call collects new ones without sleeping on
  // those already here.
  return backend::Current().waitEvents(M().events.empty() ? timeoutMs : 0, M().events);
}

void ConvertEvents() {
  MouseState& m = M();
  // Stops as soon as one input message is queued. The program can then handle it, perhaps taking
  // capture or moving a window, before the next event is hit-tested against the result.
  while (!m.events.empty() && !InputQueued()) {
    // Taken off the queue before it is handled, so a handler that runs a message loop of its own
    // does not meet the same event again.
    backend::Event e = std::move(m.events.front());
    m.events.pop_front();
    Handle(e);
  }
}

void PostDueHover(DWORD now) {
  Tracking& t = M().tracking;
  // The signed difference survives a wrap of the clock. With start 1000 and hover time 400,
  // nothing happens at 1399 and the message is posted at 1400.
  if (!Find(t.hwnd) || !(t.flags & TME_HOVER) || static_cast<int32_t>(now - t.hoverStart) < static_cast<int32_t>(t.hoverTime)) return;
  POINT client = ClientPoint(t.hwnd, M().cursor);
  // A hover is told once per request, while TME_LEAVE stays in force.
  t.flags &= ~TME_HOVER;
  Post(t.hwnd, WM_MOUSEHOVER, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

// Tells how long to wait until the hover is due: -1 when none is wanted, 0 when it is overdue.
// With start 1000 and hover time 400, the answer at 1250 is 150.
long MillisecondsToHover(DWORD now) {
  const Tracking& t = M().tracking;
  if (!Find(t.hwnd) || !(t.flags & TME_HOVER)) return -1;
  return std::max(0L, static_cast<long>(static_cast<int32_t>(t.hoverStart + t.hoverTime - now)));
}

void StartMoveSize(HWND hwnd, LRESULT hitCode) {
  Window* w = Find(hwnd);
  // Only a top-level window in its normal state can be dragged, and only with the left button
  // held, since it is the release of that button that ends the drag.
  if (!w || w->parent || w->zoomed || w->iconic || !IsKeyDown(VK_LBUTTON)) return;
  MoveSize ms{hwnd, hitCode, M().cursor, w->rect, {}};
  if (hitCode != HTCAPTION) ms.limits = AskMinMaxInfo(hwnd);
  M().moveSize = ms;
  backend::Current().captureMouse(true);
}

// Clears each piece of mouse state that names the window, then its keyboard state. Capture and a
// move or size go through their own ending functions, because the backend's mouse capture must be
// released too.
void ForgetInputOf(HWND hwnd) {
  MouseState& m = M();
  if (m.capture == hwnd) ReleaseCapture();
  if (m.under == hwnd) m.under = nullptr;
  if (m.tracking.hwnd == hwnd) m.tracking = Tracking{};
  if (m.lastClick.hwnd == hwnd) m.lastClick = Click{};
  if (m.moveSize.hwnd == hwnd) EndMoveSize();
  ForgetKeyboardOf(hwnd);
}

void ResetInput() {
  M() = MouseState{};
  ResetKeyboard();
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

bool IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

void NoteCursor(POINT screen) { M().cursor = screen; }

HWND HitTest(POINT screen, LRESULT* hitCode) {
  LRESULT hit = HTNOWHERE;
  std::vector<HWND> order = TopLevelOrder();
  // The order runs from bottom to top, so the reverse walk asks the topmost window first. A window
  // that answers HTTRANSPARENT throughout lets the search go on to the one below.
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
  user::Tracking& t = user::M().tracking;
  if (event->dwFlags & TME_QUERY) {
    event->dwFlags = t.flags;
    event->hwndTrack = t.hwnd;
    event->dwHoverTime = t.hoverTime;
    return TRUE;
  }
  if (!Find(event->hwndTrack)) return FALSE;
  DWORD wanted = event->dwFlags & (TME_HOVER | TME_LEAVE);
  if (event->dwFlags & TME_CANCEL) {
    // Cancels only the named kinds, and only if this window is the tracked one. Once no flag is
    // left the whole request is reset.
    if (t.hwnd == event->hwndTrack) t.flags &= ~wanted;
    if (!t.flags) t = user::Tracking{};
    return TRUE;
  }
  // Asking to track a window the cursor is not over tells at once that it left.
  if (event->hwndTrack != user::M().under) {
    if (wanted & TME_LEAVE) user::Post(event->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  // Asking for another window replaces the earlier request; asking again for the same one adds to
  // its flags, so hover and leave can be requested in separate calls.
  if (t.hwnd != event->hwndTrack) t = user::Tracking{event->hwndTrack, 0, user::kDefaultHoverTime, 0, {}};
  t.flags |= wanted;
  if (wanted & TME_HOVER) {
    t.hoverTime = event->dwHoverTime == HOVER_DEFAULT ? user::kDefaultHoverTime : event->dwHoverTime;
    t.hoverStart = backend::Current().now();
    t.hoverPoint = user::M().cursor;
  }
  return TRUE;
}

HWND SetCapture(HWND hwnd) {
  HWND previous = user::M().capture;
  if (!Find(hwnd)) return previous;
  // The new owner is stored before the old one hears of it, so GetCapture called in its
  // WM_CAPTURECHANGED handler already gives the new window. A window capturing again is not told.
  user::M().capture = hwnd;
  backend::Current().captureMouse(true);
  if (previous && previous != hwnd && Find(previous)) {
    SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous = user::M().capture;
  // Cleared before the message is sent, so a handler that calls ReleaseCapture again finds no
  // previous window and the messages do not recurse.
  user::M().capture = nullptr;
  backend::Current().captureMouse(false);
  if (previous && Find(previous)) SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return Find(user::M().capture) ? user::M().capture : nullptr; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = user::M().cursor;  // where the last mouse event put it
  return TRUE;
}

HWND WindowFromPoint(POINT point) { return user::HitTest(point, nullptr); }

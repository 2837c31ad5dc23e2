// ShowWindow: showing, hiding, minimising, maximising and restoring.
#include "platform/backend/backend.h"
#include "platform/user/keyboard.h"
#include "platform/user/mouse_internal.h"
#include "platform/user/paint_internal.h"
#include "platform/user/position_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

// Where Win32 parks a minimised window, and the size it gives it.
constexpr RECT kMinimizedRect{-32000, -32000, -32000 + 160, -32000 + 28};

// Owned pop-ups (the tooltip) hide with their minimised owner and come back with it.
void ShowOwnedWindows(HWND owner, bool show) {
  // Walks a copy of the order, because SetWindowPos sends messages whose handlers can destroy or
  // restack windows; that is also why each handle is looked up afresh.
  for (HWND hwnd : std::vector<HWND>(TopLevelOrder())) {
    Window* w = Find(hwnd);
    if (!w || w->owner != owner) continue;
    if (!show && (w->style & WS_VISIBLE)) {
      // SetWindowPos clears this mark only when it hides a window that is already hidden, so the
      // call below leaves it set.
      w->top->hiddenWithOwner = true;
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (show && w->top->hiddenWithOwner) {
      w->top->hiddenWithOwner = false;
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

// A change of state ends a move with the mouse: the window is no longer where the move began.
void EndMoveOf(HWND hwnd) {
  if (Mouse().moveSize.hwnd == hwnd) EndMoveSize();
}

void Place(HWND hwnd, const RECT& r) {
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void Minimize(Window* w) {
  if (w->iconic || w->parent) return;
  HWND hwnd = w->handle;
  EndMoveOf(hwnd);
  // A maximised window already has its normal rect stored; saving again would replace it with the
  // maximised one.
  if (!w->zoomed) w->restoreRect = w->rect;
  ShowOwnedWindows(hwnd, false);
  // Has to be set before Place, as ApplyToBackend then leaves the native window where it is and
  // does not send it to -32000.
  w->iconic = true;
  w->style |= WS_MINIMIZE;
  backend::Current().minimizeWindow(w->top->native);
  w->top->mapped = false;
  Place(hwnd, kMinimizedRect);
}

void Maximize(Window* w) {
  if (w->parent) return;
  HWND hwnd = w->handle;
  EndMoveOf(hwnd);
  // From the minimised state rect would be the parking place, so the normal rect saved earlier is
  // kept.
  if (!w->zoomed && !w->iconic) w->restoreRect = w->rect;
  bool wasIconic = w->iconic;
  w->iconic = false;
  w->zoomed = true;
  w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
  MINMAXINFO info = AskMinMaxInfo(hwnd);
  Place(hwnd, RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                   info.ptMaxPosition.y + info.ptMaxSize.y});
  if (!(w = Find(hwnd))) return;
  backend::Current().maximizeWindow(w->top->native, true);
  if (wasIconic) ShowOwnedWindows(hwnd, true);
}

void Restore(Window* w) {
  HWND hwnd = w->handle;
  if (w->iconic) {
    if (w->zoomed) {
      w->iconic = false;
      w->zoomed = false;
      Maximize(w);
      return;
    }
    // Cleared before Place, or ApplyToBackend would not move the native window back.
    w->iconic = false;
    w->style &= ~WS_MINIMIZE;
    Place(hwnd, w->restoreRect);
    // The surface shrank to the icon's size: every window in it is painted again.
    if (Window* again = Find(hwnd)) InvalidateWhole(again);
    ShowOwnedWindows(hwnd, true);
  } else if (w->zoomed) {
    EndMoveOf(hwnd);
    w->zoomed = false;
    w->style &= ~WS_MAXIMIZE;
    backend::Current().maximizeWindow(w->top->native, false);
    Place(hwnd, w->restoreRect);
  }
}

}  // namespace
}  // namespace user

BOOL ShowWindow(HWND hwnd, int cmdShow) {
  user::Window* w = user::Find(hwnd);
  if (!w || w->messageOnly) return FALSE;
  // The old visibility is the return value, so it is read before anything changes it.
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  UINT noActivate = 0;
  switch (cmdShow) {
    case SW_HIDE:
      // Hiding a hidden window sends no messages.
      if (!wasVisible) return FALSE;
      SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      user::Minimize(w);
      break;
    case SW_MAXIMIZE:
      user::Maximize(w);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      user::Restore(w);
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
      noActivate = SWP_NOACTIVATE;
      break;
    default:
      break;
  }
  // Minimize, Maximize and Restore send messages, so the window may be gone by now.
  if (!(w = user::Find(hwnd))) return wasVisible;
  // Runs for minimise, maximise and restore too, so a hidden window given one of these also
  // becomes visible.
  if (!(w->style & WS_VISIBLE)) {
    SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | noActivate);
  }
  // A minimised window is not activated, which also covers SW_SHOWMINNOACTIVE without setting
  // noActivate for it; a child is not activated either.
  if ((w = user::Find(hwnd)) && !w->parent && !noActivate && !w->iconic) user::Activate(hwnd);
  return wasVisible;
}

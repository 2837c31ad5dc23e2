// Moving, sizing, stacking, showing, minimising and maximising windows.
#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/user/layered_internal.h"
#include "platform/user/mouse_internal.h"
#include "platform/user/paint_internal.h"
#include "platform/user/position_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

// Changes where windows stand, how large they are, how they stack and whether they show.
// SetWindowPos does the work: it lets the window amend the request, restacks, stores the new rect
// and style, passes top-level changes to the backend, marks what must be repainted and then
// reports the result. MoveWindow is a thin call to it. The messages it sends can run any handler,
// so a window pointer must be looked up again before it is used after one.
bool Restack(Window* w, HWND after) {
  if (!w->parent) {
    auto order = TopLevelOrder();
    const DWORD before = w->exStyle;
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    RaiseTopLevel(w->handle);
    ExStyleChanged(w, before);
    return order != TopLevelOrder();
  }
  auto& siblings = Find(w->parent)->children;
  auto before = siblings;
  // siblings runs from bottom to top. With A, B, C and A placed after C, removing A leaves B, C,
  // and inserting at C's place gives B, A, C.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), w->handle), siblings.end());
  auto anchor = std::find(siblings.begin(), siblings.end(), after);
  if (after == HWND_BOTTOM) {
    siblings.insert(siblings.begin(), w->handle);
  } else if (anchor != siblings.end()) {
    siblings.insert(anchor, w->handle);  // just below the window it follows
  } else {
    siblings.push_back(w->handle);
  }
  return before != siblings;
}

void InvalidateGrownStrips(Window* w, const RECT& old) {
  bool wider = w->width() != old.right - old.left;
  bool taller = w->height() != old.bottom - old.top;
  UINT classStyle = w->windowClass->style;
  if ((wider && (classStyle & CS_HREDRAW)) || (taller && (classStyle & CS_VREDRAW)))
    Invalidate(w, nullptr, true);
  // The new pixels are blank under the children too, clipped or not.
  Region grown = RectRegion(0, 0, w->width(), w->height());
  Region kept = RectRegion(0, 0, old.right - old.left, old.bottom - old.top);
  // From 200 x 100 to 260 x 100 this leaves the strip from x = 200 to 260; a window that only
  // shrank leaves nothing.
  cairo_region_subtract(grown.get(), kept.get());
  InvalidateSurfaceArea(w, grown.get());
}

void ApplyToBackend(Window* w, const RECT& old, bool wasVisible) {
  const backend::Driver& driver = backend::Current();
  TopLevelParts& parts = *w->top;
  bool visible = w->style & WS_VISIBLE;
  // A minimised window's rect is just its parking place, which must not reach the native window.
  if (!w->iconic && (w->rect.left != old.left || w->rect.top != old.top ||
                     w->width() != old.right - old.left || w->height() != old.bottom - old.top)) {
    driver.placeWindow(parts.native, w->rect.left, w->rect.top, w->width(), w->height());
  }
  ResizeSurface(w);
  if (wasVisible && !visible) {
    driver.showWindow(parts.native, false, false);
    // Makes PresentAll show the native window again with its next frame. Showing is not done here,
    // since there may be no painted frame yet.
    parts.mapped = false;
  }
}

}  // namespace

MINMAXINFO AskMinMaxInfo(HWND hwnd) {
  RECT work = backend::Current().workArea();
  RECT display = backend::Current().displayRect();
  MINMAXINFO info{};
  info.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  info.ptMaxPosition = POINT{work.left, work.top};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize =
      POINT{display.right - display.left + kMaxTrackMargin, display.bottom - display.top + kMaxTrackMargin};
  // The defaults go in first, so a window changes only the limits it cares about; whatever the
  // handler leaves there is what the caller gets.
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

// WM_SIZE's wParam for the window's state.
WPARAM SizeKind(const Window* w) {
  // Tested first because a maximised window that is minimised keeps zoomed set.
  if (w->iconic) return SIZE_MINIMIZED;
  return w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

}  // namespace user

using user::Find;

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  user::Window* w = Find(hwnd);
  if (!w) return FALSE;
  WINDOWPOS wp{hwnd, after, x, y, std::max(0, cx), std::max(0, cy), flags};
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(w = Find(hwnd))) return FALSE;
  }
  // From here on wp is used in place of the arguments, so that the handler's changes count; its
  // sizes are clamped again for the same reason.
  RECT old = w->rect;
  RECT next = old;
  if (!(wp.flags & SWP_NOMOVE))
    next = RECT{wp.x, wp.y, wp.x + (old.right - old.left), wp.y + (old.bottom - old.top)};
  if (!(wp.flags & SWP_NOSIZE)) {
    next.right = next.left + std::max(0, wp.cx);
    next.bottom = next.top + std::max(0, wp.cy);
  }
  bool moved = next.left != old.left || next.top != old.top;
  bool sized =
      next.right - next.left != old.right - old.left || next.bottom - next.top != old.bottom - old.top;
  bool wasVisible = w->style & WS_VISIBLE;
  user::Window* top = user::TopLevelOf(w);
  // Taken before the rect and stacking change: for a child this is the area it may uncover, which
  // its top-level window has to repaint.
  user::Region before = w->parent && user::IsShown(w) ? user::WindowArea(w) : user::EmptyRegion();

  bool restacked = !(wp.flags & SWP_NOZORDER) && user::Restack(w, wp.hwndInsertAfter);
  w->rect = next;
  if (wp.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (wp.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
  // Hidden on purpose while hidden with its owner: it stays hidden when the owner comes back.
  if ((wp.flags & SWP_HIDEWINDOW) && !wasVisible && w->top) w->top->hiddenWithOwner = false;
  bool visible = w->style & WS_VISIBLE;
  if (!visible) user::ClearUpdate(w);
  if (w->top) user::ApplyToBackend(w, old, wasVisible);

  bool changed = moved || sized || restacked || visible != wasVisible;
  if (changed && !(wp.flags & SWP_NOREDRAW)) {
    if (w->parent) {
      user::InvalidateSurfaceArea(top, before.get());
      if (visible && !wasVisible)
        user::InvalidateWhole(w);
      else if (visible)
        user::Invalidate(w, nullptr, true);
    } else if (visible && !wasVisible) {
      user::InvalidateWhole(w);  // nothing painted while hidden
    } else if (sized) {
      user::InvalidateGrownStrips(w, old);
    }
  }

  // Reports what really happened: a move to the same place gains SWP_NOMOVE, even if the caller
  // asked for a move.
  wp.x = next.left;
  wp.y = next.top;
  wp.cx = next.right - next.left;
  wp.cy = next.bottom - next.top;
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  // Sent even when nothing changed. The handler may destroy the window, so w is not used after
  // this.
  SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (changed) user::RecheckPointer();
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL IsWindowVisible(HWND hwnd) {
  user::Window* w = Find(hwnd);
  return w && user::IsShown(w) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  user::Window* w = Find(hwnd);
  // A maximised window that is now minimised answers FALSE.
  return w && w->zoomed && !w->iconic ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  user::Window* w = Find(hwnd);
  return w && w->iconic ? TRUE : FALSE;
}

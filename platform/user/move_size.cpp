// Moving and sizing a top-level window with the mouse, as DefWindowProcA starts
// it from a caption or a sizing border: the window follows the cursor within its
// tracking limits until the left button is up.
#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/user/input.h"
#include "platform/user/mouse_internal.h"
#include "platform/user/position_internal.h"
#include "platform/user/user.h"

namespace user {

// Drags a top-level window by a record kept in the shared mouse state; a live window in that
// record is what marks a drag as running. StartMoveSize fills it and captures the mouse,
// ContinueMoveSize places the window for each cursor position, and EndMoveSize clears it.
// CancelMoveSize puts the starting rectangle back before ending.
bool MovingOrSizing() { return Find(Mouse().moveSize.hwnd) != nullptr; }

void ContinueMoveSize(POINT at) {
  MoveSize& ms = Mouse().moveSize;
  int dx = at.x - ms.start.x;
  int dy = at.y - ms.start.y;
  // Offsets are taken from the starting rectangle, not the current one, so clamped steps do not
  // add up to a drift.
  RECT r = ms.startRect;
  if (ms.hit == HTCAPTION) {
    SetWindowPos(ms.hwnd, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const MINMAXINFO& lim = ms.limits;
  auto clampWidth = [&](int w) {
    // std::clamp needs its low bound no higher than its high one, so a maximum below the minimum
    // is raised to it.
    return std::clamp(w, lim.ptMinTrackSize.x, std::max(lim.ptMinTrackSize.x, lim.ptMaxTrackSize.x));
  };
  auto clampHeight = [&](int h) {
    return std::clamp(h, lim.ptMinTrackSize.y, std::max(lim.ptMinTrackSize.y, lim.ptMaxTrackSize.y));
  };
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
  // The edge opposite the dragged one stays put: from 100 to 300, dragging the left edge by 50
  // gives width 150 and x 150.
  int x = left ? r.right - width : r.left;
  int y = top ? r.bottom - height : r.top;
  SetWindowPos(ms.hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void EndMoveSize() {
  Mouse().moveSize = MoveSize{};
  backend::Current().captureMouse(false);
}

void CancelMoveSize() {
  const MoveSize& ms = Mouse().moveSize;
  RECT r = ms.startRect;
  SetWindowPos(ms.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  EndMoveSize();
}

void StartMoveSize(HWND hwnd, LRESULT hitCode) {
  Window* w = Find(hwnd);
  if (!w || w->parent || w->zoomed || w->iconic || !IsKeyDown(VK_LBUTTON)) return;
  MoveSize ms{hwnd, hitCode, Mouse().cursor, w->rect, {}};
  // A caption drag does not change the size, so it needs no limits.
  if (hitCode != HTCAPTION) ms.limits = AskMinMaxInfo(hwnd);
  Mouse().moveSize = ms;
  backend::Current().captureMouse(true);
}

}  // namespace user

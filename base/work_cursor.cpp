/*
 * Tracks the kinds of work in flight as bits and picks the arrow's shape from them.
 */
#include "base/work_cursor.h"

namespace {

unsigned WorkFlags = 0;

bool ShowsArrow(HCURSOR cursor) {
  return cursor == LoadCursorA(nullptr, IDC_ARROW) || cursor == LoadCursorA(nullptr, IDC_APPSTARTING);
}

}  // namespace

// The shape changes at once, not at the next mouse move; a hand or an I-beam stays.
void SetWorkInFlight(WorkKind kind, bool inFlight) {
  const bool before = WorkInFlight();
  // Each kind has its own bit: with both in flight the flags are 3, and ending the search leaves
  // 2, so the busy arrow stays.
  WorkFlags = inFlight ? WorkFlags | kind : WorkFlags & ~unsigned(kind);
  if (WorkInFlight() != before && ShowsArrow(GetCursor())) SetCursor(ArrowCursor());
}

bool WorkInFlight() { return WorkFlags != 0; }

HCURSOR ArrowCursor() { return LoadCursorA(nullptr, WorkInFlight() ? IDC_APPSTARTING : IDC_ARROW); }

BOOL SetWorkCursor(WPARAM window, LPARAM hitAndMessage) {
  if (!WorkInFlight() || static_cast<short>(LOWORD(hitAndMessage)) != HTCLIENT) return FALSE;
  HWND under = reinterpret_cast<HWND>(window);
  // Judged by the class cursor of the window under the mouse, so a window whose class has another
  // cursor keeps it.
  if (!ShowsArrow(reinterpret_cast<HCURSOR>(GetClassLongPtrA(under, GCLP_HCURSOR)))) return FALSE;
  SetCursor(ArrowCursor());
  return TRUE;
}

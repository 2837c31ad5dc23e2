/*
 * Turns a hover signal into a hand or the work-aware arrow.
 */
#include "base/cursor_signal.h"
#include "base/work_cursor.h"

void ApplyCursorSignal(WPARAM signal) {
  if (signal == 1) {
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
  } else if (signal == 2) {
    SetCursor(ArrowCursor());
  }
}

/*
 * Turns signal 1 into the hand cursor and 2 into ArrowCursor's; other values change nothing.
 */
#include "app/cursor_signal.h"
#include "app/work_cursor.h"

void ApplyCursorSignal(WPARAM signal) {
  if (signal == 1) {
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
  } else if (signal == 2) {
    SetCursor(ArrowCursor());
  }
}

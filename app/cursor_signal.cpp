#include "app/cursor_signal.h"

void ApplyCursorSignal(WPARAM signal) {
  if (signal == 1) {
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
  } else if (signal == 2) {
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  }
}

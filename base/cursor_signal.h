// The receiving side of the cursor signal a panel sends itself: WM_SETCURSOR
// with wParam 1 (a button entered: hand) or 2 (left: arrow). The system's own
// WM_SETCURSOR, whose wParam is a window, leaves the cursor alone.
#pragma once
#include "platform/win32.h"

void ApplyCursorSignal(WPARAM signal);

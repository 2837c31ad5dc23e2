// The cue for work in the background: while a search or a song start is in
// flight, the arrow over the player's windows is IDC_APPSTARTING.
#pragma once
#include "platform/win32.h"

enum WorkKind : unsigned { SearchWork = 1, SongStartWork = 2 };

void SetWorkInFlight(WorkKind kind, bool inFlight);
bool WorkInFlight();
// IDC_APPSTARTING while work is in flight, else IDC_ARROW.
HCURSOR ArrowCursor();
// The main window's answer to WM_SETCURSOR: TRUE when it set the cursor for
// a window that would show the arrow.
BOOL SetWorkCursor(WPARAM window, LPARAM hitAndMessage);

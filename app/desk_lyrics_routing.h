// The desktop lyrics as the main window routes them: the control strip's 词
// asks through WM_DESK_LYRICS, the window tells of its changes the same way,
// and the session brings them back.
#pragma once
#include "app/session_file.h"
#include "platform/win32.h"

// WM_DESK_LYRICS: toggles or unlocks as asked; the state's bits for every request.
LRESULT RouteDeskLyrics(HWND mainWindow, WPARAM request);

// The session's part, as kept and as restored: a place off every screen goes
// back to the bottom centre, the text size into its range.
SessionDeskLyrics DeskLyricsForSession();
void RestoreDeskLyrics(const SessionDeskLyrics& saved);

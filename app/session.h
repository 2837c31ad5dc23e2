// The remembered session, as the composition root keeps it: read before the
// main window is made, brought back paused once the windows are built, and
// written again when something worth keeping changes and at exit.
#pragma once
#include "app/session_file.h"
#include "platform/win32.h"
#include "player/player_events.h"

// What was read at start; empty for a fresh start.
extern SessionRecord RestoredSession;

// Reads the file (setting a damaged one aside).
void LoadSession();

// The main window's place (left, top, width, height): CW_USEDEFAULT and the
// minimum size when none was saved; else the saved one, resized from the
// display scale it was saved at to the current one, at least the minimum size,
// at most the work area, and moved wholly onto the work area.
RECT SavedWindowRect(int minimumWidth, int minimumHeight);

// Start-up, before the first frame: volume, mode, queue and the current song
// shown paused at its position; the window maximised if it was.
void RestoreSession(HWND mainWindow);

// Something may have changed: a write is scheduled (a second later; the
// position alone, while playing, at most every five seconds). Subscribed to
// the player's playback events.
void NoteSessionChange(PlayerEvents events = EventPlayback);
// The main window moved or changed size.
void NoteWindowPlace(HWND mainWindow);
// The mini player was shown or hidden in place of the main window, or moved.
void NoteMiniMode(bool on);
void NoteMiniPlace(HWND mini);
// What the session keeps of the mini player (as read at start, then as noted).
SessionMini SavedMini();
// The main window's WM_TIMER for the scheduled write.
void OnSessionTimer(HWND mainWindow);
// At exit: the state now, written before the process ends.
void SaveSessionNow();

constexpr UINT_PTR SessionTimer = 164;

// The mini player in place of the main window: the caption button, Ctrl+M and
// the mini player's own way back switch between them; the main window comes
// back as it was, and the session keeps which one shows and where the mini
// player stands.
#pragma once
#include "platform/win32.h"
#include "player/player_events.h"

bool MiniModeOn();
// WM_TOGGLE_MINI_MODE.
void ToggleMiniMode();
// At start, before the first frame, when the session left the mini player
// showing; the main window is not shown yet and comes back maximised if it was.
void StartInMiniMode(bool returnMaximized);
// WM_MINI_MOVED.
void MiniPlayerMoved();
// The song, its state or its heart changed.
void MiniPlayerChanged(PlayerEvents events = EventPlayback);
// The window in use comes to the front (the desktop's Raise).
void RaisePlayerWindow();

// The desktop's media controls: MPRIS 2 on the session bus, so media keys,
// the desktop's sound menu and playerctl reach the player. The bus runs on a
// thread of its own; it reaches the player only by posting WM_MEDIA_COMMAND to
// the main window, and reads only the state the GUI thread publishes to it.
#pragma once
#include <cstdint>
#include "base/app_messages.h"

// Starts the bus thread; commands are posted to `mainWindow`. Without a
// session bus the player simply runs without media controls.
void StartMediaControls(HWND mainWindow);
void StopMediaControls();
// GUI thread: hands the bus a copy of the player's state. `seeked` when the
// position jumped within the song.
void PublishPlayerState(bool seeked = false);

// The desktop's media controls: MPRIS 2 on the session bus, so media keys,
// the desktop's sound menu and playerctl reach the player. The bus runs on a
// thread of its own; it reaches the player only by posting WM_MEDIA_COMMAND to
// the main window, and reads only the state the GUI thread publishes to it.
#pragma once
#include <cstdint>
#include "platform/win32.h"

constexpr UINT WM_MEDIA_COMMAND = WM_APP + 0x40;  // wParam a MediaCommand, lParam its argument

enum MediaCommand : WPARAM {
  MediaPlay = 1,
  MediaPause,
  MediaPlayPause,
  MediaStop,
  MediaNext,
  MediaPrevious,
  MediaSeek,         // lParam: offset in milliseconds
  MediaSetPosition,  // lParam: position in milliseconds
  MediaSetVolume,    // lParam: level 0 to 1000
  MediaRaise,
  MediaQuit,
};

// Starts the bus thread; commands are posted to `mainWindow`. Without a
// session bus the player simply runs without media controls.
void StartMediaControls(HWND mainWindow);
void StopMediaControls();
// GUI thread: hands the bus a copy of the player's state. `seeked` when the
// position jumped within the song.
void PublishPlayerState(bool seeked = false);
// GUI thread: what WM_MEDIA_COMMAND does.
void RunMediaCommand(WPARAM command, LPARAM argument);

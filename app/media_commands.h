// What WM_MEDIA_COMMAND does: the media controls' and the keyboard's commands
// routed to the player and the windows, on the GUI thread.
#pragma once
#include "platform/win32.h"

void RunMediaCommand(WPARAM command, LPARAM argument);

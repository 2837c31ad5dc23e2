// The playback control strip (window id 9): five buttons above the progress
// bar with the elapsed and total time.
#pragma once
#include <cstdint>
#include "platform/win32.h"
#include "player/player_events.h"

extern int32_t SeekHover;       // 1 while the cursor is in the progress bar's hot area
extern int32_t StripHover[5];   // 1 while the cursor is over button i
extern int32_t PendingTooltip;  // the button the tooltip timer will show; -1 at first

// The time in milliseconds under client x of the progress bar.
int64_t SeekTimeAtX(int x);
// Repaints on what the panel shows of the player.
void ControlStripFollowsPlayer(PlayerEvents events);
LRESULT CALLBACK ControlStripProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

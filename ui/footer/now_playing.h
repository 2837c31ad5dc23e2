// The now-playing panel (window id 7): cover, title and artist of the song.
#pragma once
#include "platform/win32.h"
#include "player/player_events.h"
#include "player/cover_bitmap.h"

// Repaints on what the panel shows of the player.
void NowPlayingFollowsPlayer(PlayerEvents events);
LRESULT CALLBACK NowPlayingPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

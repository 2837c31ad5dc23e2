// The now-playing panel (window id 7): cover, title and artist of the song.
#pragma once
#include "platform/win32.h"
#include "player/cover_bitmap.h"

LRESULT CALLBACK NowPlayingPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

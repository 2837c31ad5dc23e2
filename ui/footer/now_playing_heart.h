// The heart beside the playing song's title: outline, or filled red once the
// song is hearted; a click on it hearts or unhearts the song.
#pragma once
#include "platform/win32.h"

// Drawn right after the title's text in `titleRect` (the title's font selected).
void DrawNowPlayingHeart(HDC hdc, const char* title, const RECT& titleRect);
bool IsOnNowPlayingHeart(int x, int y);
// The width the heart takes after the title.
int NowPlayingHeartRoom();
// WM_SETCURSOR of the panel: the hand over the heart; false elsewhere.
bool SetNowPlayingHeartCursor(HWND panel);

// The now-playing panel (window id 7): cover, title and artist of the song.
#pragma once
#include "platform/win32.h"
#include "player/cover_image.h"

// A new 32-bit bitmap of the image (blue, green, red, alpha per pixel); the caller deletes it.
HBITMAP CoverBitmapFromPixels(const PixelImage& image);
LRESULT CALLBACK NowPlayingPanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// "我的收藏": the listener's playlists, and the page of one playlist on the
// shared song list. Each a window procedure, made by the main window on first use.
#pragma once
#include <cstdint>

#include "platform/win32.h"

LRESULT CALLBACK CollectionPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "CollectionPage"
LRESULT CALLBACK PlaylistPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);    // "PlaylistPage"

// Sent to the playlist page: lParam the playlist it shows from now on.
constexpr UINT WM_SHOW_PLAYLIST = WM_APP + 0x62;
// Posted to the main window by the "我的收藏" page: lParam the playlist to open.
constexpr UINT WM_OPEN_PLAYLIST = WM_APP + 0x63;

// The mini player (window id 18): a small top-level window shown in place of
// the main window, with the cover, title and artist (scrolling when too long),
// previous, play/pause, next, the heart, the way back and close. It is
// dragged from anywhere but its buttons.
#pragma once
#include "platform/win32.h"

constexpr char MiniPlayerClass[] = "MiniPlayer";
// Its size in 96-DPI pixels.
constexpr int MiniPlayerWidth = 340;
constexpr int MiniPlayerHeight = 52;
// The timer that moves a title or artist too long for its place.
constexpr UINT_PTR MiniScrollTimer = 181;
constexpr UINT MiniScrollPeriodMs = 40;

LRESULT CALLBACK MiniPlayerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The song, its state or its heart changed: repainted, and the texts measured again.
void RefreshMiniPlayer(HWND hwnd);

// The buttons, left to right; each acts on a press.
enum MiniButton {
  MiniNone = -1,
  MiniPrevious,
  MiniPlayPause,
  MiniNext,
  MiniHeart,
  MiniFullWindow,
  MiniClose
};
// The button's square in client coordinates (at the current display scale).
RECT MiniButtonRect(MiniButton button);
// Where the title is drawn; a double click there goes back to the main window.
RECT MiniTitleRect();
// How far the title and the artist have scrolled, in pixels (0 while they fit).
int MiniTitleOffset();
int MiniArtistOffset();

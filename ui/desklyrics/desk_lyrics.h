// The desktop lyrics: the line sung, large, in a window of its own floating
// above every other at the bottom of the screen. Only the text is seen (the
// background is the window's colour key); hovering shows a band with lock,
// smaller and larger text, and close; locked, every click goes through it.
// The control strip's 词 turns it on and off through the main window.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "player/player_events.h"

constexpr char DeskLyricsClass[] = "DeskLyrics";
constexpr COLORREF DeskLyricsKey = RGB(1, 2, 3);  // no text, outline or band is drawn in it

// Sizes of the line's text, pixels at 96 dpi.
constexpr int32_t DeskTextSmallest = 20;
constexpr int32_t DeskTextDefault = 32;
constexpr int32_t DeskTextLargest = 56;
constexpr int32_t DeskTextStep = 4;

// What the session keeps.
struct DeskLyricsSettings {
  bool on = false;
  bool locked = false;
  bool placed = false;  // false: the bottom centre of the work area
  int32_t x = 0, y = 0;
  int32_t textSize = DeskTextDefault;
};

extern DeskLyricsSettings DeskLyrics;

// The window's size for a text size (scaled).
SIZE DeskLyricsSize(int32_t textSize);

// Makes the window on first use; shows or hides it.
void ShowDeskLyrics(bool on);
void LockDeskLyrics(bool locked);
// The player changed (song, lyrics, play, pause, seek): the line and its timer follow.
void DeskLyricsFollowPlayer(PlayerEvents events);
HWND DeskLyricsWindow();
// What the window shows now.
const struct DeskLines& DeskLyricsShown();

// The two lines shown at a position: the line sung and, beneath it, its
// translation or else the next line. Without a song: "Sonabri"; without synced
// lyrics, or before their first line: the title and the artist.
struct DeskLines {
  std::string line;  // ANSI
  std::string below;
};
DeskLines DeskLinesAt(int64_t positionMs);
// Milliseconds from `positionMs` to the next line's time; -1 when no line follows.
int64_t MsToNextLine(int64_t positionMs);

LRESULT CALLBACK DeskLyricsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

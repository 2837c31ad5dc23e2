// The lyrics page: over the content area, the song's large cover, its title,
// artist and album, and its lyrics following playback. Opened by a click on
// the now-playing cover (through the main window), closed by its collapse
// arrow or Escape.
#pragma once
#include "platform/win32.h"
#include "player/player_events.h"

void ShowLyricsPage();
void HideLyricsPage();
bool LyricsPageOpen();
// The player changed, or the main window was shown, hidden or minimised: the
// page shows what plays now and follows it only while it can be seen.
void RefreshLyricsPage();
// Subscribed while the page lives: the song, its lyrics and where it is.
void LyricsPageFollowsPlayer(PlayerEvents events);

LRESULT CALLBACK LyricsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
constexpr char LyricsPageClass[] = "LyricsPageClass";

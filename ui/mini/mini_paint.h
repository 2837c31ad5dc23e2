// The mini player's picture: layout, texts and buttons.
#pragma once
#include "platform/win32.h"
#include "ui/mini/mini_player.h"

// What the paint needs of the window's state.
struct MiniLook {
  MiniButton hovered = MiniNone;
  int titleOffset = 0, artistOffset = 0;
  bool scrolling = false;  // false: a text too long ends in an ellipsis
};

// The space after a scrolling text before it comes round again.
int MiniScrollGap();
// Where the title and the artist may be drawn, in client coordinates.
RECT MiniArtistRect();
// The widths the title and the artist take in their fonts.
SIZE MeasureMiniTexts(HWND hwnd);
// The heart is drawn while the song playing is the queue's.
bool MiniHasHeart();
void PaintMiniPlayer(HWND hwnd, const MiniLook& look);

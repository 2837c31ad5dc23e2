// The desktop lyrics window's geometry, shared by its paint and its mouse.
#pragma once
#include <cstdint>

#include "platform/win32.h"
#include "ui/desklyrics/desk_lyrics.h"

// The band's controls, left to right.
enum DeskControl { DeskLock = 0, DeskSmaller, DeskLarger, DeskClose, DeskControlCount };

struct DeskLayout {
  RECT band;  // the strip of controls at the top
  RECT controls[DeskControlCount];
  RECT line;                    // the line sung
  RECT below;                   // its translation or the next line
  int lineHeight, belowHeight;  // character heights of their fonts
  int outline;                  // the outline's width around each glyph
};

DeskLayout LayOutDeskLyrics(int width, int32_t textSize);
// The control under a client point; -1 for none.
int DeskControlAt(const DeskLayout& layout, int x, int y);

// Paints the window: the band only while hovered.
void PaintDeskLyrics(HWND hwnd, bool hovered, const DeskLines& lines);

// The play-mode button's pictures and names. The pictures are lines in the
// pen the caller selected, so all four share the strip's stroke, colour and
// hover look; 顺序播放 keeps the strip's own picture.
#pragma once
#include "platform/win32.h"
#include "player/play_modes.h"

// Draws `mode`'s picture in the 30-pixel cell whose left edge is `left`.
void DrawModePicture(HDC hdc, PlayMode mode, int left);
// The button's tooltip: the mode's name.
const char16_t* PlayModeName(PlayMode mode);

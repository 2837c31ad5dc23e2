// The download icon every song row draws after its heart: a tray with a
// downward arrow, or, once the song's file is downloaded, a small red tick.
#pragma once
#include "platform/win32.h"
#include "service/song.h"

// `x` is the icon column's left edge, `top` the row's top.
void DrawDownloadGlyph(HDC hdc, int x, int top, bool downloaded);
// What the icon's click does: the song is queued unless it is downloaded.
void DownloadFromRow(const Song& song);
// The icon's tooltip.
const char16_t* DownloadGlyphTip(const Song& song);

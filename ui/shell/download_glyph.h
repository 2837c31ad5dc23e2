// The download icon every song row draws after its heart: a tray with a
// downward arrow, once the song's file is downloaded a small red tick, and
// for a song the music service on this machine plays from a file here, a
// small drive: nothing to download.
#pragma once
#include "platform/win32.h"
#include "service/song.h"

enum class DownloadMark { ToDownload, Downloaded, Local };

DownloadMark DownloadMarkOf(const Song& song);
// `x` is the icon column's left edge, `top` the row's top.
void DrawDownloadGlyph(HDC hdc, int x, int top, DownloadMark mark);
// What the icon's click does: the song is queued unless it is downloaded or local.
void DownloadFromRow(const Song& song);
// The icon's tooltip: 下载, 已下载 or 本地歌曲.
const char16_t* DownloadGlyphTip(const Song& song);

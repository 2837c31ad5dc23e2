// The heart every song row draws after its number: grey outline, or filled
// in the header's red once the song is hearted; and the row's shared context menu.
#pragma once
#include "platform/win32.h"
#include "service/song.h"
#include "ui/shell/theme.h"

constexpr COLORREF HeartRed = AccentRed;

// `box` is the heart's square (or near-square) area.
void DrawHeartGlyph(HDC hdc, const RECT& box, bool hearted);

// The row menu's commands.
enum SongMenuCommand { SongMenuPlay = 1, SongMenuPlayNext, SongMenuHeart, SongMenuDownload, SongMenuRemove };
// Shows the menu at the cursor and returns the chosen command (0 for none);
// 下一首播放, 喜欢 and 下载 are carried out here, 播放 and 从列表中删除 by the caller.
int RunSongMenu(HWND owner, const Song& song, bool removable);

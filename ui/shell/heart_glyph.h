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
enum SongMenuCommand {
  SongMenuPlay = 1,
  SongMenuPlayNext,
  SongMenuHeart,
  SongMenuDownload,
  SongMenuRemove,
  SongMenuNewPlaylist,
  SongMenuFirstPlaylist = 1000  // the playlists of "添加到歌单", most recently changed first
};
// Shows the menu at the cursor and returns the chosen command (0 for none);
// 下一首播放, 喜欢, 下载 and 添加到歌单 are carried out here, 播放 and the removal
// (`removeLabel`, else 从列表中删除) by the caller. A song that is no song (an unmatched
// playlist line) offers only the removal.
int RunSongMenu(HWND owner, const Song& song, bool removable, const char* removeLabel = nullptr,
                bool playable = true);
// "添加到歌单 ▸": its submenu appended to `menu`; AddSongToChosenPlaylist carries out the choice.
void AppendPlaylistSubmenu(HMENU menu);
// For SongMenuNewPlaylist (asks the name) and the playlists' commands; false for any other command.
bool AddSongToChosenPlaylist(HWND owner, const Song& song, int command);
// Asks a playlist's name in the program's dialog; "" when cancelled. `name` UTF-8 in and out.
std::string AskPlaylistName(HWND owner, const char* caption, const std::string& name);

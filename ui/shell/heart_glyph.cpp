/*
 * Draws the heart of a song row and runs the row's context menu. RunSongMenu builds the menu,
 * waits for the choice, carries out what it can and returns the command to its caller. Playlists
 * are known in the menu only by their position: AppendPlaylistSubmenu numbers them, and
 * AddSongToChosenPlaylist lists them again to find the one meant, so both must see the same order.
 * Names are UTF-8 in storage and ANSI in menus and dialogs.
 */
#include "ui/shell/heart_glyph.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/picture_path.h"
#include "player/my_music.h"
#include "player/playlists.h"
#include "player/queue_edit.h"
#include "service/encoding.h"
#include "ui/shell/download_glyph.h"

namespace {

constexpr char OutlinePicture[] = "./res/emf/heart_grey.emf";

// Two lobes and a point, filled: the outline picture's shape.
void FillHeart(HDC hdc, const RECT& box) {
  const int w = box.right - box.left, h = box.bottom - box.top;
  const int side = std::min(w, h);
  // Centres the largest square that fits: in a box 20 wide and 16 high the side is 16 and the
  // heart starts 2 pixels in.
  const int x = box.left + (w - side) / 2, y = box.top + (h - side) / 2;
  PaintTools tools{hdc};
  UseNullPen(tools);
  UseBrush(tools, HeartRed);
  // With a side of 16 the lobe is 9, so the circles span 0 to 10 and 6 to 16 and overlap in the
  // middle. The triangle starts at half a lobe's height, 5, and ends in its point at 15.
  const int lobe = side / 2 + 1;
  Ellipse(hdc, x, y + side / 10, x + lobe + 1, y + side / 10 + lobe);
  Ellipse(hdc, x + side - lobe - 1, y + side / 10, x + side, y + side / 10 + lobe);
  const POINT point[3] = {{x, y + side / 10 + lobe / 2},
                          {x + side, y + side / 10 + lobe / 2},
                          {x + side / 2, y + side - side / 10}};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, point, 3);
}

}  // namespace

void DrawHeartGlyph(HDC hdc, const RECT& box, bool hearted) {
  if (hearted) {
    FillHeart(hdc, box);
    return;
  }
  HENHMETAFILE outline = GetEnhMetaFileA(PicturePath(OutlinePicture).c_str());
  // With no picture to load, the grey heart is simply not drawn.
  if (outline == nullptr) return;
  PlayEnhMetaFile(hdc, outline, &box);
  DeleteEnhMetaFile(outline);
}

void AppendPlaylistSubmenu(HMENU menu) {
  HMENU lists = CreatePopupMenu();
  AppendMenuA(lists, MF_STRING, SongMenuNewPlaylist, "新建歌单…");
  const std::vector<StoredPlaylist> playlists = ListPlaylists();
  for (size_t i = 0; i < playlists.size(); ++i) {
    // The third playlist gets 1000 + 2 = 1002. Fixed commands must stay below 1000 to keep clear
    // of these.
    AppendMenuA(lists, MF_STRING, SongMenuFirstPlaylist + i, FromUtf8(playlists[i].name.c_str()).c_str());
  }
  // The submenu now belongs to `menu` and is destroyed with it.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(lists), "添加到歌单");
}

std::string AskPlaylistName(HWND owner, const char* caption, const std::string& name) {
  char typed[512] = {};
  std::snprintf(typed, sizeof typed, "%s", FromUtf8(name.c_str()).c_str());
  // Asks until the name is valid or the dialog is cancelled. `typed` lives outside the loop, so a
  // refused name is handed back to the dialog for correction.
  for (;;) {
    if (InputBoxA(owner, "歌单名称（1–100个字）", caption, typed, sizeof typed) != IDOK) return "";
    const std::string utf8 = ToUtf8(typed);
    if (ValidPlaylistName(utf8)) return utf8;
    MessageBoxA(owner, "歌单名称需为1到100个字", caption, MB_OK);
  }
}

bool AddSongToChosenPlaylist(HWND owner, const Song& song, int command) {
  if (command == SongMenuNewPlaylist) {
    const std::string name = AskPlaylistName(owner, "新建歌单", "");
    // A cancelled name still counts as handled: the command was this function's own.
    if (name.empty()) return true;
    // An id of 0 means no playlist was made, and the song is then added nowhere.
    if (const int64_t id = MakePlaylist(name, {})) AddToPlaylist(id, song);
    return true;
  }
  // Also turns away 0, the answer of a menu closed without a choice.
  if (command < SongMenuFirstPlaylist) return false;
  const std::vector<StoredPlaylist> playlists = ListPlaylists();
  const size_t index = static_cast<size_t>(command - SongMenuFirstPlaylist);
  // The list may have become shorter since the menu was built; an index past its end adds nothing.
  if (index < playlists.size()) AddToPlaylist(playlists[index].id, song);
  return true;
}

int RunSongMenu(HWND owner, const Song& song, bool removable, const char* removeLabel, bool playable) {
  HMENU menu = CreatePopupMenu();
  // Without these items their commands cannot come back, so the actions below need no check of
  // `playable`.
  if (playable) {
    AppendMenuA(menu, MF_STRING, SongMenuPlay, "播放");
    AppendMenuA(menu, MF_STRING, SongMenuPlayNext, "下一首播放");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SongMenuHeart, SongHearted(song) ? "取消喜欢" : "喜欢");
    AppendMenuA(menu, MF_STRING, SongMenuDownload, "下载");
    AppendPlaylistSubmenu(menu);
  }
  if (removable) AppendMenuA(menu, MF_STRING, SongMenuRemove, removeLabel ? removeLabel : "从列表中删除");
  POINT at;
  GetCursorPos(&at);
  // TPM_RETURNCMD hands the choice back here instead of sending the owner a WM_COMMAND.
  const int command = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  DestroyMenu(menu);
  if (command == SongMenuPlayNext) QueueAfterCurrent(song);
  if (command == SongMenuHeart) ToggleSongHeart(song);
  if (command == SongMenuDownload) DownloadFromRow(song);
  // Called for every command; it ignores those that are not about playlists.
  AddSongToChosenPlaylist(owner, song, command);
  return command;
}

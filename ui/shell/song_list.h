// The shared song list of the "我的音乐" pages: one window ("SongList") that
// paints only the rows in view, scrolls smoothly by rows with the wheel, has a
// thin scroll bar of its own that widens under the pointer and can be dragged,
// and answers the arrows, Enter, PgUp/PgDn and Home/End.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "platform/win32.h"
#include "service/song.h"
#include "ui/shell/scroll_bar.h"

struct SongListRow {
  Song song;
  std::string title, artist, album, duration;  // ANSI, ready to draw
  std::string when;                            // ANSI; the last column, empty for none
  int progress = -1;    // a download's share done in thousandths: a bar before `when`; -1 for none
  std::string action;   // ANSI; a red word at the last column's end that onAction answers
  bool greyed = false;  // a playlist's line that matched no song: drawn grey, never played
};

struct SongList {
  std::vector<SongListRow> rows;
  int scrollY = 0;    // pixels of the list above the window's top
  int targetY = 0;    // where the smooth scroll is heading
  int selected = -1;  // the row the keys move; -1 for none
  int hovered = -1;
  bool barHot = false;  // the pointer is over the scroll bar: it is drawn wide
  bool dragging = false;
  int grabY = 0;                                 // where in the thumb the drag took hold
  int firstPainted = -1, lastPainted = -1;       // the rows the last paint drew
  int rowsPainted = 0;                           // how many rows the last paint drew
  void (*onRemove)(const Song& song) = nullptr;  // "从列表中删除" offered when set, and Delete
  // Play for the row (double click, Enter, the menu) in place of the list becoming the queue.
  void (*onPlay)(int row) = nullptr;
  // Rows dragged to a new place when set: the row pressed and the row released on.
  void (*onMove)(int from, int to) = nullptr;
  void (*onAction)(int row) = nullptr;  // a click on a row's action
  // Remove by place, for a list that may hold a song twice (in place of onRemove), under this label.
  void (*onRemoveAt)(int row) = nullptr;
  const char* removeLabel = nullptr;
  int pressedRow = -1;  // the row a drag may take; -1 for none
  int marked = -1;      // the playing row: a playing sign and its title in red; -1 for none
};

// One record per list window.
extern std::map<HWND, SongList> SongLists;

HWND CreateSongList(HWND page, int id);
// New rows; the selection and scroll stay where they can.
void SetSongListRows(HWND list, std::vector<SongListRow> rows);
SongListRow MakeSongListRow(const Song& song, std::string when);
int SongListRowHeight();
LRESULT CALLBACK SongListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Painting and geometry, shared by the procedure and its paint.
int SongListContentHeight(const SongList& list);
int SongListMaxScroll(const SongList& list, int clientHeight);
RECT SongListThumb(const SongList& list, RECT client);
void PaintSongList(HWND hwnd, SongList& list);
// The column under x: 2 the heart, 3 the download icon, other values the texts.
int SongListColumnAt(HWND hwnd, int x);
// The left edge of a column (0 to 8) in a list this wide.
int SongListColumnLeft(int listWidth, int column);

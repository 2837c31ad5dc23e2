/*
 * Shows the play queue in a panel: a painted head with the song count and a clear link, and below
 * it a child song list. QueueRows stores the play order in RowOrder while it builds the rows, and
 * the play and move callbacks turn a row back into a queue index through it. RowOrder and the
 * list's rows must therefore change together, which RefreshQueuePanel does. The list and RowOrder
 * are globals, so the code serves a single panel.
 */
#include "ui/queue/queue_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player/queue_edit.h"
#include "ui/shell/song_list.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF TitleColor = RGB(57, 57, 57);
constexpr COLORREF CountColor = RGB(145, 145, 146);
constexpr COLORREF LinkColor = RGB(80, 125, 175);
constexpr COLORREF EdgeColor = RGB(225, 225, 226);
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
constexpr int HeadHeight = 56;  // 96 DPI: the title band above the list

void DrawLabel(HDC hdc, const char* text, RECT box, COLORREF color, int height, int weight, UINT flags) {
  ScopedFont font(CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, color);
  DrawTextA(hdc, text, -1, &box, flags);
}

// Null until OnCreate has made the list; RefreshQueuePanel does nothing before that.
HWND QueueList = nullptr;  // the one panel's list

HWND ListOf(HWND) { return QueueList; }

// Row k of the panel shows the queue's song RowOrder[k]: in shuffle the rows follow the play order.
std::vector<int32_t> RowOrder;

// The reverse of RowOrder: with the order 2, 0, 1 the queue's song 0 is in row 1. An index that is
// not in the order gives -1.
int RowOfQueued(int32_t index) {
  for (size_t k = 0; k < RowOrder.size(); ++k) {
    if (RowOrder[k] == index) return static_cast<int>(k);
  }
  return -1;
}

// The row the panel marks: the queue's current song while it is the one playing.
int MarkedRow() {
  const Song* current = CurrentQueuedSong();
  // The ids differ when the player is on a song other than the queue's current one; no row is
  // marked then.
  return current && current->id == Player.songId ? RowOfQueued(PlayQueue.current) : -1;
}

// Also replaces RowOrder, so the result must go into the list at once, or clicks would reach the
// wrong songs.
std::vector<SongListRow> QueueRows() {
  RowOrder = QueuePlayOrder();
  std::vector<SongListRow> rows;
  for (int32_t index : RowOrder) rows.push_back(MakeSongListRow(PlayQueue.songs[index], ""));
  for (SongListRow& row : rows) row.album.clear();  // too narrow a panel for it
  return rows;
}

int QueueIndexOf(const Song& song) {
  for (size_t k = 0; k < PlayQueue.songs.size(); ++k) {
    if (PlayQueue.songs[k].id == song.id) return static_cast<int>(k);
  }
  return -1;
}

void PlayQueueRow(int row) {
  // The row comes from the list, so it is checked against the order before it is used as an index.
  if (row >= 0 && row < static_cast<int>(RowOrder.size())) JumpToQueued(RowOrder[row]);
}
// In shuffle the rows are the shuffle's order, which a drag does not change.
void MoveQueueRow(int from, int to) {
  if (CurrentPlayMode() == PlayMode::Shuffle) return;
  // Rows are translated to queue positions at both ends of the move.
  MoveQueued(RowOrder[from], RowOrder[to]);
}
void RemoveQueueSong(const Song& song) { RemoveQueued(QueueIndexOf(song)); }

void OnCreate(HWND hwnd) {
  HWND list = CreateSongList(hwnd, QueueListId);
  // Has to be set before RefreshQueuePanel below, which finds the list through it.
  QueueList = list;
  SongList& rows = SongLists[list];
  rows.onPlay = PlayQueueRow;
  rows.onRemove = RemoveQueueSong;
  rows.onMove = MoveQueueRow;
  RefreshQueuePanel(hwnd);
}

void OnSize(HWND hwnd, int width, int height) {
  // Leaves the left edge line and the head uncovered: at scale 1 a panel of 300 by 600 gives a
  // list of 299 by 544 at (1, 56).
  MoveWindow(ListOf(hwnd), ScaleInt(1), ScaleInt(HeadHeight), width - ScaleInt(1),
             height - ScaleInt(HeadHeight), TRUE);
}

void Paint(HWND hwnd) {
  ScopedPaint paint(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  PaintTools tools{paint.hdc};
  UseNullPen(tools);
  UseBrush(tools, RGB(255, 255, 255));
  Rectangle(paint.hdc, 0, 0, client.right + 1, client.bottom + 1);
  UseBrush(tools, EdgeColor);
  Rectangle(paint.hdc, 0, 0, ScaleInt(1) + 1, client.bottom + 1);
  // The null pen takes one pixel off, so at scale 1 this fills only y 55, the last line above the
  // list.
  Rectangle(paint.hdc, 0, ScaleInt(HeadHeight) - ScaleInt(1), client.right + 1, ScaleInt(HeadHeight) + 1);
  SetBkMode(paint.hdc, TRANSPARENT);
  RECT title = {ScaleInt(20), 0, ScaleInt(130), ScaleInt(HeadHeight)};
  DrawLabel(paint.hdc, "当前播放", title, TitleColor, ScaleInt(20), 700, TextFlags);
  const std::string count = "共" + std::to_string(PlayQueue.songs.size()) + "首";
  RECT countBox = {ScaleInt(125), 0, ScaleInt(260), ScaleInt(HeadHeight)};
  DrawLabel(paint.hdc, count.c_str(), countBox, CountColor, ScaleInt(13), 400, TextFlags);
  DrawLabel(paint.hdc, "清空列表", QueueClearButton(client.right), LinkColor, ScaleInt(13), 400,
            TextFlags | DT_RIGHT);
}

void OnClick(HWND hwnd, int x, int y) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The same box Paint draws the link in, computed from the current width.
  const RECT clear = QueueClearButton(client.right);
  if (PtInRect(&clear, POINT{x, y})) ClearQueue();
}

// Escape only hides the panel, so its list stays alive for the next opening. Other keys that reach
// the panel are passed to the list.
void OnKey(HWND hwnd, WPARAM key) {
  if (key == VK_ESCAPE) {
    ShowWindow(hwnd, SW_HIDE);
  } else {
    SendMessageA(ListOf(hwnd), WM_KEYDOWN, key, 0);
  }
}

}  // namespace

// At scale 1 in a panel 300 wide: x 200 to 280, y 14 to 42. The link is aligned to the right edge
// of this box.
RECT QueueClearButton(int panelWidth) {
  return {panelWidth - ScaleInt(100), ScaleInt(14), panelWidth - ScaleInt(20),
          ScaleInt(HeadHeight) - ScaleInt(14)};
}

// To be called whenever the queue, its order or the playing song has changed, as the panel does
// not watch them itself.
void RefreshQueuePanel(HWND panel) {
  HWND list = ListOf(panel);
  if (!list) return;
  SetSongListRows(list, QueueRows());
  // Must follow QueueRows, since MarkedRow searches the RowOrder it has just renewed.
  SongLists[list].marked = MarkedRow();
  InvalidateRect(list, nullptr, TRUE);
  InvalidateRect(panel, nullptr, TRUE);
}

void OpenQueuePanelOnCurrent(HWND panel) {
  // Refreshed first, so the row looked up below belongs to the present order.
  RefreshQueuePanel(panel);
  HWND list = ListOf(panel);
  SongList& rows = SongLists[list];
  // With currentRemoved set, the current index does not stand for a listed song, so nothing is
  // selected and the list starts at the top.
  const int current = PlayQueue.currentRemoved ? -1 : RowOfQueued(PlayQueue.current);
  RECT box;
  GetClientRect(list, &box);
  rows.selected = current;
  // The current song a few rows below the top, as far as the list lets it.
  const int top = current < 0 ? 0 : std::max(0, (current - 2) * SongListRowHeight());
  // For row 10 the top is 8 row heights, leaving two rows above it; near the end the list's
  // largest scroll is used instead. Position and target get the same value, so no distance remains
  // between them.
  rows.scrollY = rows.targetY = std::min(top, SongListMaxScroll(rows, box.bottom));
  InvalidateRect(list, nullptr, TRUE);
}

LRESULT CALLBACK QueuePanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return 0;
    case WM_SIZE:
      OnSize(hwnd, LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      // These macros keep the sign of the coordinates, which LOWORD and HIWORD would lose.
      OnClick(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_KEYDOWN:
      OnKey(hwnd, wParam);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// One playlist on the shared song list: its name and "（N首）" as the title,
// 播放全部 (the playlist becomes the queue) and 下载全部; rows dragged (or
// moved with Alt+↑/↓) to a new place, removed with Delete or "从歌单中删除".
// A line that matched no song is drawn grey and never played.
#include <string>
#include <vector>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/playlists.h"
#include "service/encoding.h"
#include "ui/playlists/playlist_page_frame.h"
#include "ui/playlists/playlist_pages.h"
#include "ui/shell/song_list.h"

namespace {

constexpr int ListId = 1;
constexpr COLORREF ColumnTitleColor = RGB(100, 100, 100);

// The id of the playlist on the page, set by WM_SHOW_PLAYLIST. The list's callbacks receive only
// row numbers, so they take the playlist from here.
int64_t ShownPlaylist = 0;
HWND PageList = nullptr;

int ColumnTitlesTop() { return PlaylistPageMargin() + ScaleInt(90); }

void Place(HWND page) {
  RECT client;
  GetClientRect(page, &client);
  // The list starts 34 units below the top of the column titles, right under their boxes, and
  // reaches the page's right and bottom edges.
  const int m = PlaylistPageMargin(), top = ColumnTitlesTop() + ScaleInt(34);
  MoveWindow(PageList, m, top, client.right - m, client.bottom - top, TRUE);
}

void Reload(HWND page) {
  std::vector<SongListRow> rows;
  // Every entry gets a row, matched or not, and in order. That keeps row numbers equal to entry
  // positions, which `PlayRow`, `MoveRow` and `RemoveRow` rely on; leaving out an entry would make
  // them act on the wrong one.
  for (const PlaylistEntry& entry : PlaylistContent(ShownPlaylist)) {
    SongListRow row = MakeSongListRow(SongOfEntry(entry), "");
    row.greyed = !entry.Matched();
    // An unmatched entry shows its own stored text as the title, turned from UTF-8 into the
    // encoding the list draws.
    if (row.greyed) row.title = FromUtf8(entry.text.c_str());
    rows.push_back(std::move(row));
  }
  SetSongListRows(PageList, std::move(rows));
  InvalidateRect(page, nullptr, TRUE);
}

void PlayRow(int row) {
  // The range is tested before the row is read, so -1 or a number past the end does nothing.
  if (row >= 0 && row < static_cast<int>(SongLists[PageList].rows.size()) &&
      !SongLists[PageList].rows[row].greyed)
    PlayPlaylist(ShownPlaylist, row);
}

// Moves and removals go to the stored playlist only; the rows follow when WM_MYMUSIC_CHANGED
// reloads them.
void MoveRow(int from, int to) { MovePlaylistEntryTo(ShownPlaylist, from, to); }
void RemoveRow(int row) { RemovePlaylistEntryAt(ShownPlaylist, row); }

void Paint(HWND page) {
  ScopedPaint paint(page);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(page, &client);
  PaintPlaylistFace(hdc, client);
  SetBkMode(hdc, TRANSPARENT);
  // Name and count are looked up at each paint, so a rename shows as soon as the page is redrawn.
  const StoredPlaylist list = FindPlaylist(ShownPlaylist);
  DrawPlaylistTitle(hdc, FromUtf8(list.name.c_str()) + "（" + std::to_string(list.count) + "首）",
                    client.right);
  DrawPlaylistPills(hdc, "播放全部", true, "下载全部");
  // The same width that `Place` gives the list, so the headings fall on its columns.
  const int m = PlaylistPageMargin(), width = client.right - m;
  const char* titles[] = {"音乐标题", "歌手", "专辑", "时长"};
  for (int i = 0; i < 4; ++i) {
    // The visible titles belong to list columns 4 to 7; no heading is drawn for a last column,
    // whose text `Reload` leaves empty.
    const int left = m + SongListColumnLeft(width, 4 + i);
    DrawPlaylistText(hdc, titles[i],
                     {left, ColumnTitlesTop(), left + ScaleInt(200), ColumnTitlesTop() + ScaleInt(34)},
                     ColumnTitleColor, ScaleInt(18), 500, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

}  // namespace

LRESULT CALLBACK PlaylistPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      PageList = CreateSongList(hwnd, ListId);
      SongList& list = SongLists[PageList];
      // The callbacks are kept under the list's handle, so they can be set only once it exists.
      list.onPlay = PlayRow;
      list.onMove = MoveRow;
      list.onRemoveAt = RemoveRow;
      list.removeLabel = "从歌单中删除";
      // No rows are loaded yet: which playlist to show is known only when WM_SHOW_PLAYLIST
      // arrives.
      Place(hwnd);
      return 0;
    }
    case WM_SIZE:
      Place(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // `Paint` covers the whole face, so erasing first would only cause flicker.
      return 1;
    case WM_LBUTTONDOWN: {
      const PlaylistPill pill = PlaylistPillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
      if (pill == RedPlaylistPill) PlayPlaylist(ShownPlaylist, 0);
      if (pill == WhitePlaylistPill) DownloadPlaylist(ShownPlaylist);
      return 0;
    }
    case WM_KEYDOWN:
      return SendMessageA(PageList, msg, wParam, lParam);
    case WM_SHOW_PLAYLIST:
      // The id travels in `lParam` and must be stored before `Reload`, which reads it.
      ShownPlaylist = static_cast<int64_t>(lParam);
      Reload(hwnd);
      return 0;
    case WM_MYMUSIC_CHANGED:
      // Reads the same playlist again, which brings in edits made through this list as well as
      // those made elsewhere.
      Reload(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// "我喜欢的音乐": the hearted songs of the service in use, newest first.
#include <string>

#include "base/app_messages.h"
#include "player/downloads.h"
#include "player/my_music.h"
#include "player/queue_edit.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/mymusic/page_frame.h"
#include "ui/shell/song_list.h"

namespace {

constexpr int ListId = 1;
constexpr char DownloadAllLabel[] = "下载全部";
PagePill HoveredPill = NoPill;

// Set in WM_CREATE and read through `ListOf`, which ignores the page it is given. The list is
// therefore shared by whatever window runs this procedure, and one page at a time is assumed.
HWND PageList = nullptr;

HWND ListOf(HWND) { return PageList; }

// Every row is built anew from `HeartedList()`; the second argument stays empty because this page
// has no text for the last column. The page is invalidated as well as the list, since its title
// shows the row count.
void Reload(HWND page) {
  std::vector<SongListRow> rows;
  for (const ListedSong& listed : HeartedList()) rows.push_back(MakeSongListRow(listed.song, ""));
  SetSongListRows(ListOf(page), std::move(rows));
  InvalidateRect(page, nullptr, TRUE);
}

std::string Title(HWND page) {
  return "我喜欢的音乐（" + std::to_string(SongLists[ListOf(page)].rows.size()) + "首）";
}

// "下载全部": every song listed joins the downloads, but those already downloaded.
void OnPill(HWND page, PagePill pill) {
  if (pill == PlayAllPill) PlayWholeList(ListOf(page));
  if (pill != WhitePill) return;
  std::vector<Song> songs;
  for (const SongListRow& row : SongLists[ListOf(page)].rows) songs.push_back(row.song);
  QueueDownloads(songs);
}

}  // namespace

LRESULT CALLBACK HeartsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      PageList = CreateSongList(hwnd, ListId);
      PlacePageList(hwnd, ListOf(hwnd));
      Reload(hwnd);
      return 0;
    case WM_SIZE:
      PlacePageList(hwnd, ListOf(hwnd));
      return 0;
    case WM_PAINT:
      // A non-null label draws the white pill, so the `PillAt` calls below must pass true to match
      // it. The null last title leaves the fifth column without a heading.
      PaintPageFrame(hwnd, Title(hwnd), DownloadAllLabel, HoveredPill, nullptr);
      return 0;
    case WM_MOUSEMOVE:
      TrackPillHover(hwnd, &HoveredPill, PillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true));
      return 0;
    case WM_LBUTTONDOWN:
      OnPill(hwnd, PillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true));
      return 0;
    case WM_KEYDOWN:
      // Keys that reach the page are handed on to the list, which holds the rows they act on.
      return SendMessageA(ListOf(hwnd), msg, wParam, lParam);
    case WM_MYMUSIC_CHANGED:
      Reload(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

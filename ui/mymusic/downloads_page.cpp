// "本地与下载": the downloads, oldest first, on the shared list. Finished ones
// show their size, running ones a bar and their speed, failed ones their reason
// and "重试"; 从列表中删除 (and Delete) cancels one and removes its partial file.
#include <cstdio>
#include <string>

#include "base/app_messages.h"
#include "player/downloads.h"
#include "player/queue_edit.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/mymusic/page_frame.h"
#include "ui/shell/song_list.h"

namespace {

constexpr int ListId = 1;
constexpr char RetryLabel[] = "重试";
PagePill HoveredPill = NoPill;
HWND PageList = nullptr;

std::string Megabytes(int64_t bytes) {
  char text[32];
  // 1572864 bytes give "1.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

std::string Speed(int64_t bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1024 * 1024) {
    std::snprintf(text, sizeof text, "%.1f MB/s", static_cast<double>(bytesPerSecond) / (1024.0 * 1024.0));
  } else {
    // Whole kilobytes, rounded down: 1536 bytes a second show as "1 KB/s", and less than 1024 as
    // "0 KB/s".
    std::snprintf(text, sizeof text, "%lld KB/s", static_cast<long long>(bytesPerSecond / 1024));
  }
  return text;
}

SongListRow RowOf(const DownloadEntry& entry) {
  SongListRow row = MakeSongListRow(entry.song, "");
  switch (entry.state) {
    case DownloadState::Done:
      row.when = Megabytes(entry.size);
      break;
    case DownloadState::Running:
      // Progress is in thousandths: 3 MB of 12 MB gives 250. Multiplying first matters, since size
      // / total alone would be 0 until the end. An unknown total shows an empty bar.
      row.progress = entry.total > 0 ? static_cast<int>(entry.size * 1000 / entry.total) : 0;
      row.when = Speed(entry.bytesPerSecond);
      break;
    case DownloadState::Queued:
      row.progress = 0;
      row.when = "等待下载";
      break;
    case DownloadState::Failed:
      // The `when` column changes meaning with the state: size, speed, waiting note or reason.
      row.when = DownloadFaultText(entry.fault);
      row.action = RetryLabel;
      break;
  }
  return row;
}

// Builds every row anew from Downloads, in its order. The page itself is repainted too, because
// its title contains the number of rows.
void Reload(HWND page) {
  std::vector<SongListRow> rows;
  for (const DownloadEntry& entry : Downloads) rows.push_back(RowOf(entry));
  SetSongListRows(PageList, std::move(rows));
  InvalidateRect(page, nullptr, TRUE);
}

// Counts the list's rows instead of Downloads, so the number agrees with what is on show.
std::string Title() { return "本地与下载（" + std::to_string(SongLists[PageList].rows.size()) + "首）"; }

void RetryRow(int row) {
  const auto& rows = SongLists[PageList].rows;
  // The row number comes from the list control and is checked before it is used as an index.
  if (row >= 0 && row < static_cast<int>(rows.size())) RetryDownload(rows[row].song);
}

void RemoveRow(const Song& song) { RemoveDownloadEntry(song); }

void MakeList(HWND page) {
  // Stored before anything else, since Reload and the callbacks find the list through PageList.
  PageList = CreateSongList(page, ListId);
  SongList& list = SongLists[PageList];
  list.onAction = RetryRow;
  list.onRemove = RemoveRow;
  PlacePageList(page, PageList);
  Reload(page);
}

}  // namespace

LRESULT CALLBACK DownloadsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      MakeList(hwnd);
      return 0;
    case WM_SIZE:
      PlacePageList(hwnd, PageList);
      return 0;
    case WM_PAINT:
      PaintPageFrame(hwnd, Title(), nullptr, HoveredPill, "状态");
      return 0;
    case WM_MOUSEMOVE:
      TrackPillHover(hwnd, &HoveredPill, PillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false));
      return 0;
    case WM_LBUTTONDOWN:
      if (PillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false) == PlayAllPill) PlayWholeList(PageList);
      return 0;
    case WM_KEYDOWN:
      // The page passes its keys on, so Delete reaches the list even when the page has the focus.
      return SendMessageA(PageList, msg, wParam, lParam);
    case WM_MYMUSIC_CHANGED:
      // Handles added, finished and removed downloads alike, as the rows are rebuilt in full.
      Reload(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

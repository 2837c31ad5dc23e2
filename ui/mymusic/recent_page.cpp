// "最近播放": the songs heard lately, newest first, each with when.
#include <ctime>
#include <string>

#include "base/app_messages.h"
#include "player/my_music.h"
#include "player/queue_edit.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/mymusic/page_frame.h"
#include "ui/shell/song_list.h"

namespace {

constexpr int ListId = 1;
constexpr char ClearLabel[] = "清空列表";
constexpr char ClearQuestion[] = "确定要清空最近播放的列表吗？";
PagePill HoveredPill = NoPill;

HWND PageList = nullptr;

HWND ListOf(HWND) { return PageList; }

void Reload(HWND page) {
  // Read once, so that all rows are dated against the same moment. The texts are fixed here: a
  // "刚刚" stays until the next reload.
  const int64_t now = StoreNow();
  std::vector<SongListRow> rows;
  for (const ListedSong& listed : RecentList()) {
    rows.push_back(MakeSongListRow(listed.song, PlayedWhen(listed.at, now)));
  }
  SetSongListRows(ListOf(page), std::move(rows));
  // The title counts the rows of the list, so the page must be redrawn after they are replaced.
  InvalidateRect(page, nullptr, TRUE);
}

std::string Title(HWND page) {
  return "最近播放（" + std::to_string(SongLists[ListOf(page)].rows.size()) + "首）";
}

void AskToClear(HWND page) {
  // Only OK clears. The rows are not touched here; they are rebuilt when WM_MYMUSIC_CHANGED
  // arrives.
  if (MessageBoxA(page, ClearQuestion, ClearLabel, MB_OKCANCEL) == IDOK) ClearHeard();
}

void OnPress(HWND page, LPARAM lParam) {
  // True here goes with the `ClearLabel` passed in WM_PAINT, which draws the white pill.
  const PagePill pill = PillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true);
  if (pill == PlayAllPill) PlayWholeList(ListOf(page));
  if (pill == WhitePill) AskToClear(page);
}

}  // namespace

// "刚刚" within a minute, "今天 14:03", "昨天 09:12", else the date.
std::string PlayedWhen(int64_t at, int64_t now) {
  // A play 59 seconds old is "刚刚", one 60 seconds old gets a clock time. The second test keeps a
  // play stamped later than `now` out of this branch, where the negative difference would pass the
  // first.
  if (now - at < 60 && now >= at) return "刚刚";
  std::time_t then = static_cast<std::time_t>(at), today = static_cast<std::time_t>(now);
  std::tm playedDay{}, nowDay{};
  localtime_r(&then, &playedDay);
  localtime_r(&today, &nowDay);
  std::tm yesterday = nowDay;
  // On the first of a month this gives day 0, which `mktime` turns into the last day of the month
  // before. It also recomputes `tm_year` and `tm_yday`: 1 January becomes 31 December of the
  // previous year.
  yesterday.tm_mday -= 1;
  // -1 lets `mktime` work out whether daylight saving applied on that day, instead of carrying
  // over today's setting.
  yesterday.tm_isdst = -1;
  std::mktime(&yesterday);
  char text[32];
  // The year is compared along with the day of the year, since the same `tm_yday` returns every
  // year. These are calendar days in local time: a play at 23:50 seen at 00:10 is "昨天", though
  // only 20 minutes old.
  const bool sameDay = playedDay.tm_year == nowDay.tm_year && playedDay.tm_yday == nowDay.tm_yday;
  const bool dayBefore = playedDay.tm_year == yesterday.tm_year && playedDay.tm_yday == yesterday.tm_yday;
  if (sameDay || dayBefore) {
    std::strftime(text, sizeof text, "%H:%M", &playedDay);
    return std::string(sameDay ? "今天 " : "昨天 ") + text;
  }
  std::strftime(text, sizeof text, "%Y-%m-%d", &playedDay);
  return text;
}

void RemoveFromRecent(const Song& song) { RemoveHeard(song); }

LRESULT CALLBACK RecentPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      PageList = CreateSongList(hwnd, ListId);
      // The callback is stored under the list's handle, so the list has to be created first.
      SongLists[PageList].onRemove = RemoveFromRecent;
      PlacePageList(hwnd, ListOf(hwnd));
      Reload(hwnd);
      return 0;
    case WM_SIZE:
      PlacePageList(hwnd, ListOf(hwnd));
      return 0;
    case WM_PAINT:
      // This heading stands above the texts that `PlayedWhen` supplied in `Reload`.
      PaintPageFrame(hwnd, Title(hwnd), ClearLabel, HoveredPill, "播放时间");
      return 0;
    case WM_MOUSEMOVE:
      TrackPillHover(hwnd, &HoveredPill, PillAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), true));
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(hwnd, lParam);
      return 0;
    case WM_KEYDOWN:
      return SendMessageA(ListOf(hwnd), msg, wParam, lParam);
    case WM_MYMUSIC_CHANGED:
      Reload(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

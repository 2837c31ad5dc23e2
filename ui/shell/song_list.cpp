/*
 * Handles input, scrolling and row commands for the song list windows. SongListProc finds the
 * window's record and passes it to one handler per message; handlers change the record and
 * invalidate the window, and painting reads it from there. Scrolling keeps two offsets: scrollY is
 * what shows now and targetY is where it heads, with a timer closing the gap. What a row does on
 * play, move, action or removal comes from the callbacks its page sets in the record.
 */
#include "ui/shell/song_list.h"

#include <algorithm>

#include "base/display_scale.h"
#include "player/my_music.h"
#include "player/queue_edit.h"
#include "service/encoding.h"
#include "service/search.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/download_glyph.h"

// A record is made on the first message to a window or by CreateSongList, and erased on
// WM_NCDESTROY.
std::map<HWND, SongList> SongLists;

namespace {

constexpr int HeartColumn = 2, DownloadColumn = 3, LastColumn = 8;

RECT Client(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return client;
}

int MaxScroll(HWND hwnd, const SongList& list) { return SongListMaxScroll(list, Client(hwnd).bottom); }

// With rows of 40 and scrollY 100, y 30 is (30 + 100) / 40, row 3. A captured pointer can be above
// the window, so a negative y is refused; below the last row gives -1 too.
int RowAt(const SongList& list, int y) {
  const int row = (y + list.scrollY) / SongListRowHeight();
  return y >= 0 && row < static_cast<int>(list.rows.size()) ? row : -1;
}

// At least one, so that a page step still moves in a window lower than a row.
int RowsInView(HWND hwnd) { return std::max(1, Client(hwnd).bottom / SongListRowHeight()); }

// A list that fits has no bar, and its right edge then belongs to the rows.
bool OnBar(HWND hwnd, const SongList& list, int x) {
  return MaxScroll(hwnd, list) > 0 && x >= Client(hwnd).right - ScrollBarHitWidth();
}

// The scroll heads for `y`; the timer moves it there a step at a time.
void ScrollTowards(HWND hwnd, SongList& list, int y) {
  list.targetY = std::clamp(y, 0, MaxScroll(hwnd, list));
  if (list.targetY != list.scrollY) SetTimer(hwnd, SmoothScrollTimer, SmoothScrollPeriodMs, nullptr);
}

// Jumps without animation. Both offsets are set and the timer stopped, or a smooth scroll under
// way would pull the list back to its old target. Clamping makes this also the way to correct the
// scroll after the size or the rows change.
void ScrollAt(HWND hwnd, SongList& list, int y) {
  list.scrollY = list.targetY = std::clamp(y, 0, MaxScroll(hwnd, list));
  KillTimer(hwnd, SmoothScrollTimer);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void StepScroll(HWND hwnd, SongList& list) {
  list.scrollY = SmoothScrollStep(list.scrollY, list.targetY);
  // SmoothScrollStep ends exactly on the target, so equality is enough to stop the timer.
  if (list.scrollY == list.targetY) KillTimer(hwnd, SmoothScrollTimer);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnWheel(HWND hwnd, SongList& list, WPARAM wParam) {
  // Counts from the target rather than the present offset, so quick turns of the wheel add up.
  ScrollTowards(hwnd, list, WheelScrollTarget(list.targetY, wParam, SongListRowHeight()));
}

// The selected row is brought into view.
void Select(HWND hwnd, SongList& list, int row) {
  const int count = static_cast<int>(list.rows.size());
  if (count == 0) return;
  // Keys that run past either end stop on the first or last row.
  list.selected = std::clamp(row, 0, count - 1);
  const int top = list.selected * SongListRowHeight(), bottom = top + SongListRowHeight();
  const int height = Client(hwnd).bottom;
  // Visibility is judged at targetY, where the list will come to rest, so repeated keys do not
  // wait for the animation. With a height of 600 and rows of 40, row 15 ends at 640 and moves the
  // target to 40.
  if (top < list.targetY) ScrollTowards(hwnd, list, top);
  if (bottom > list.targetY + height) ScrollTowards(hwnd, list, bottom - height);
  InvalidateRect(hwnd, nullptr, TRUE);
}

std::vector<Song> SongsOf(const SongList& list) {
  std::vector<Song> songs;
  for (const SongListRow& row : list.rows) songs.push_back(row.song);
  return songs;
}

void PlayRow(const SongList& list, int row) {
  // RowAt's -1 ends here, so a double click below the rows plays nothing.
  if (row < 0 || row >= static_cast<int>(list.rows.size())) return;
  if (list.onPlay) {
    list.onPlay(row);
  } else {
    PlaySongList(SongsOf(list), row);
  }
}

void OnKey(HWND hwnd, SongList& list, WPARAM key) {
  const int page = RowsInView(hwnd), last = static_cast<int>(list.rows.size()) - 1;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
      // Alt+arrows move the selected row, where rows may be moved.
      if (list.onMove && (GetKeyState(VK_MENU) & 0x8000) && list.selected >= 0 && list.selected <= last) {
        const int to = list.selected + (key == VK_UP ? -1 : 1);
        if (to < 0 || to > last) break;
        const int from = list.selected;
        list.selected = to;
        list.onMove(from, to);
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
      }
      // With nothing selected both arrows choose row 0: Up by the explicit case, Down because -1 +
      // 1 is 0.
      Select(hwnd, list, key == VK_UP ? (list.selected < 0 ? 0 : list.selected - 1) : list.selected + 1);
      break;
    case VK_PRIOR:
      Select(hwnd, list, list.selected - page);
      break;
    case VK_NEXT:
      // Without a selection PgDn counts from row 0, not from -1.
      Select(hwnd, list, std::max(0, list.selected) + page);
      break;
    case VK_HOME:
      Select(hwnd, list, 0);
      break;
    case VK_END:
      Select(hwnd, list, last);
      // In an empty list last is -1, and Select returns before clamping to it.
      break;
    case VK_RETURN:
      PlayRow(list, list.selected);
      break;
    case VK_DELETE:
      if (list.selected < 0 || list.selected > last) break;
      // Removal by place takes precedence, as a song alone cannot tell two equal rows apart.
      if (list.onRemoveAt) {
        list.onRemoveAt(list.selected);
      } else if (list.onRemove) {
        list.onRemove(list.rows[list.selected].song);
      }
      break;
  }
}

// The thumb follows the pointer, held where it was taken.
void DragTo(HWND hwnd, SongList& list, int y) {
  ScrollAt(hwnd, list, ScrollForThumbAt(Client(hwnd), SongListContentHeight(list), y, list.grabY));
}

void OnMouseMove(HWND hwnd, SongList& list, int x, int y) {
  // A leave request is used up once WM_MOUSELEAVE arrives, so it is renewed on each move.
  TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&track);
  // While the thumb is dragged the rows under the pointer neither light up nor start a tooltip.
  if (list.dragging) {
    DragTo(hwnd, list, y);
    return;
  }
  const bool hot = OnBar(hwnd, list, x);
  const int row = hot ? -1 : RowAt(list, y);
  const int column = SongListColumnAt(hwnd, x);
  if (row >= 0 && (column == HeartColumn || column == DownloadColumn)) {
    StartTooltipDelay(hwnd);
  } else {
    HideTooltipIfVisible();
  }
  // Repaints only when the bar or the row changes, not on every pixel of movement.
  if (hot == list.barHot && row == list.hovered) return;
  list.barHot = hot;
  list.hovered = row;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnLeave(HWND hwnd, SongList& list) {
  EndTooltipDelay(hwnd);
  HideTooltipIfVisible();
  // A drag may leave the window; the bar stays wide until a later move or leave after the release.
  if (list.dragging) return;
  list.barHot = false;
  list.hovered = -1;
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnPress(HWND hwnd, SongList& list, int x, int y) {
  if (OnBar(hwnd, list, x)) {
    const RECT thumb = SongListThumb(list, Client(hwnd));
    if (y < thumb.top || y >= thumb.bottom) {
      const int page = RowsInView(hwnd) * SongListRowHeight();
      // A press beside the thumb pages towards it by whole rows, counted from the target so that
      // repeated presses add up.
      ScrollTowards(hwnd, list, list.targetY + (y < thumb.top ? -page : page));
      return;
    }
    list.dragging = true;
    // Remembering the distance from the thumb's top keeps it from jumping to the pointer on the
    // first move; capture keeps the moves coming outside the window.
    list.grabY = y - thumb.top;
    SetCapture(hwnd);
    return;
  }
  const int row = RowAt(list, y);
  if (row < 0) return;
  list.selected = row;
  const int column = SongListColumnAt(hwnd, x);
  if (column == HeartColumn) {
    ToggleSongHeart(list.rows[row].song);
  } else if (column == DownloadColumn) {
    DownloadFromRow(list.rows[row].song);
  } else if (column == LastColumn && list.onAction && !list.rows[row].action.empty()) {
    list.onAction(row);
    return;
  } else if (list.onMove) {
    // pressedRow is set only in a list with onMove, which is why DropRow can call onMove without
    // checking it. The heart, the download icon and a row's action do not start a move.
    list.pressedRow = row;
    SetCapture(hwnd);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A row pressed and released on another moves there; below the last row is the last place.
void DropRow(HWND hwnd, SongList& list, int y) {
  const int from = list.pressedRow, last = static_cast<int>(list.rows.size()) - 1;
  // Cleared before anything else, so every way out leaves no row held.
  list.pressedRow = -1;
  ReleaseCapture();
  // With five rows, a release above the window gives 0 and one below the rows gives 4.
  const int to = y < 0 ? 0 : (RowAt(list, y) < 0 ? last : RowAt(list, y));
  // A plain click is released on its own row and moves nothing. The range check covers rows
  // replaced by fewer while the button was down.
  if (from < 0 || from > last || to == from) return;
  // Selected before the callback, since SetSongListRows keeps the selection by index: if the
  // callback supplies new rows, the moved one stays selected.
  list.selected = to;
  list.onMove(from, to);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnRelease(HWND hwnd, SongList& list, int y) {
  // A held row and a dragged thumb exclude each other, as one press starts at most one of them.
  if (list.pressedRow >= 0) {
    DropRow(hwnd, list, y);
    return;
  }
  if (!list.dragging) return;
  list.dragging = false;
  ReleaseCapture();
  InvalidateRect(hwnd, nullptr, TRUE);
}

void OnDoubleClick(HWND hwnd, SongList& list, int x, int y) {
  const int column = SongListColumnAt(hwnd, x);
  // The first press has already worked the bar or the icon, so the second must not play the row as
  // well.
  if (OnBar(hwnd, list, x) || column == HeartColumn || column == DownloadColumn) return;
  PlayRow(list, RowAt(list, y));
}

void OnContextMenu(HWND hwnd, SongList& list, int y) {
  const int row = RowAt(list, y);
  if (row < 0) return;
  list.selected = row;
  InvalidateRect(hwnd, nullptr, TRUE);
  // A copy, so the song stays valid if the rows are replaced while the menu is open or by the play
  // callback.
  const Song song = list.rows[row].song;
  const bool removable = list.onRemove != nullptr || list.onRemoveAt != nullptr;
  const int command = RunSongMenu(hwnd, song, removable, list.removeLabel, !list.rows[row].greyed);
  if (command == SongMenuPlay) PlayRow(list, row);
  if (command == SongMenuRemove && list.onRemoveAt) {
    list.onRemoveAt(row);
  } else if (command == SongMenuRemove && list.onRemove) {
    list.onRemove(song);
  }
}

// The parent may ask for the work cursor first, as DefWindowProcA lets it.
void OnSetCursor(HWND hwnd, const SongList& list, WPARAM wParam, LPARAM lParam) {
  // A parent that answers nonzero has set the cursor itself, and it must not be overwritten here.
  if (SendMessageA(GetParent(hwnd), WM_SETCURSOR, wParam, lParam)) return;
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(hwnd, &at);
  const int column = SongListColumnAt(hwnd, at.x);
  const int row = RowAt(list, at.y);
  // The last column counts as clickable only where OnPress would call onAction: the callback is
  // set and the row has an action word.
  const bool action = row >= 0 && column == LastColumn && list.onAction && !list.rows[row].action.empty();
  const bool icon =
      !OnBar(hwnd, list, at.x) && row >= 0 && (column == HeartColumn || column == DownloadColumn || action);
  SetCursor(LoadCursorA(nullptr, icon ? IDC_HAND : IDC_ARROW));
}

void OnTooltipTimer(HWND hwnd, const SongList& list) {
  // The timer would repeat, so it is ended first: one delay gives at most one tooltip.
  EndTooltipDelay(hwnd);
  POINT at;
  GetCursorPos(&at);
  // Hidden or covered since the delay began: no tooltip over another page.
  if (WindowFromPoint(at) != hwnd) return;
  ScreenToClient(hwnd, &at);
  const int row = RowAt(list, at.y), column = SongListColumnAt(hwnd, at.x);
  if (row < 0) return;
  // The tip names what a click would do, so it depends on whether the song is hearted now.
  if (column == HeartColumn) ShowTooltipAtCursor(SongHearted(list.rows[row].song) ? u"取消喜欢" : u"喜欢");
  if (column == DownloadColumn) ShowTooltipAtCursor(DownloadGlyphTip(list.rows[row].song));
}

}  // namespace

// The texts are converted here once per row, so painting can draw them as they are. Progress
// starts at -1 and the action empty, meaning neither is drawn; greyed keeps its default of false.
SongListRow MakeSongListRow(const Song& song, std::string when) {
  return {song,
          FromUtf8(song.title.c_str()),
          FromUtf8(FirstArtist(song).c_str()),
          FromUtf8(song.album.c_str()),
          FormatClock(song.durationMs),
          std::move(when),
          -1,
          ""};
}

HWND CreateSongList(HWND page, int id) {
  RECT client;
  GetClientRect(page, &client);
  HWND list = CreateWindowExA(0, "SongList", "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                              page, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                              reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(page, GWLP_HINSTANCE)), nullptr);
  // Messages sent during creation have already made a record through SongListProc; this puts it
  // back to the defaults before the page sets its callbacks.
  SongLists[list] = SongList{};
  return list;
}

// The selection is kept by index, not by song: with row 9 selected and five new rows it becomes 4,
// and with none it becomes -1. A hovered row that no longer exists is dropped.
void SetSongListRows(HWND list, std::vector<SongListRow> rows) {
  SongList& state = SongLists[list];
  state.rows = std::move(rows);
  const int count = static_cast<int>(state.rows.size());
  if (state.selected >= count) state.selected = count - 1;
  if (state.hovered >= count) state.hovered = -1;
  // Clamps the old offset to the new content, ends a smooth scroll and repaints.
  ScrollAt(list, state, state.scrollY);
}

LRESULT CALLBACK SongListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // References into a map stay valid while other lists are added or erased, so the handlers can
  // keep this one until its own record goes.
  SongList& list = SongLists[hwnd];
  // Read as signed values, since captured moves can lie left of or above the window. They mean a
  // position only for the mouse messages that use them.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_PAINT:
      PaintSongList(hwnd, list);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids a flash before each paint even though
      // InvalidateRect asks for erasing.
      return 1;
    case WM_SIZE:
      // A higher window lowers the largest scroll, so the offset is clamped again.
      ScrollAt(hwnd, list, list.scrollY);
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(hwnd, list, wParam);
      return 0;
    case WM_TIMER:
      // Both timers arrive as the same message and are told apart by id.
      if (wParam == SmoothScrollTimer) StepScroll(hwnd, list);
      if (wParam == TooltipTimer) OnTooltipTimer(hwnd, list);
      return 0;
    case WM_KEYDOWN:
      OnKey(hwnd, list, wParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, list, x, y);
      return 0;
    case WM_MOUSELEAVE:
      OnLeave(hwnd, list);
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(hwnd, list, x, y);
      return 0;
    case WM_LBUTTONUP:
      OnRelease(hwnd, list, GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(hwnd, list, x, y);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:  // a quick second right click opens the menu again
      OnContextMenu(hwnd, list, y);
      return 0;
    case WM_SETCURSOR:
      OnSetCursor(hwnd, list, wParam, lParam);
      // TRUE ends the handling, so the default procedure does not set the class cursor over the
      // one chosen.
      return TRUE;
    case WM_NCDESTROY:
      SongLists.erase(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

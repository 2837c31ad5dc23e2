// A row's icons and menu: a click on the heart toggles it, the heart and the
// download icon show a hand and a tooltip, a right click opens the row menu.
#include "ui/results/result_row_input.h"

#include "player/my_music.h"
#include "player/play_queue.h"
#include "service/search.h"
#include "ui/results/results_page.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/download_glyph.h"

namespace {

constexpr int HeartColumn = 2, DownloadColumn = 3;

int ColumnAt(int x) {
  int left = 0;
  for (int i = 0; i < 9; ++i) {
    if (x >= left && x < left + ColumnWidths[i]) return i;
    left += ColumnWidths[i];
  }
  return -1;
}

int ColumnUnderCursor(HWND row) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(row, &at);
  return ColumnAt(at.x);
}

// The row's song, or null for a blank row left from a longer list.
const ResultRow* ShownRow(HWND row) {
  const int n = GetDlgCtrlID(row);
  return n >= 1 && n <= ResultCount && SearchResults[n - 1].songId != 0 ? &SearchResults[n - 1] : nullptr;
}

bool OnIcon(HWND row, int column) {
  return ShownRow(row) && (column == HeartColumn || column == DownloadColumn);
}

}  // namespace

void OnRowPress(HWND row, int x) {
  const ResultRow* shown = ShownRow(row);
  if (!shown) return;
  if (ColumnAt(x) == HeartColumn) ToggleSongHeart(shown->song);
  if (ColumnAt(x) == DownloadColumn) DownloadFromRow(shown->song);
  InvalidateRect(row, nullptr, TRUE);
}

void OnRowMenu(HWND row) {
  const ResultRow* shown = ShownRow(row);
  if (!shown) return;
  const int n = GetDlgCtrlID(row);
  if (RunSongMenu(row, shown->song, false) == SongMenuPlay) PlayFromResults(n - 1, n);
  InvalidateRect(row, nullptr, TRUE);
}

bool OnRowSetCursor(HWND row, WPARAM wParam, LPARAM lParam) {
  if (!OnIcon(row, ColumnUnderCursor(row))) return false;
  if (SendMessageA(GetParent(row), WM_SETCURSOR, wParam, lParam)) return true;
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
  return true;
}

void OnRowIconHover(HWND row) {
  if (OnIcon(row, ColumnUnderCursor(row))) {
    StartTooltipDelay(row);
  } else {
    HideTooltipIfVisible();
  }
}

void OnRowTooltipTimer(HWND row) {
  EndTooltipDelay(row);
  const ResultRow* shown = ShownRow(row);
  const int column = ColumnUnderCursor(row);
  if (!shown) return;
  if (column == HeartColumn) ShowTooltipAtCursor(SongHearted(shown->song) ? u"取消喜欢" : u"喜欢");
  if (column == DownloadColumn) ShowTooltipAtCursor(DownloadGlyphTip(shown->song));
}

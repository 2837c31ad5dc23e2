/*
 * Draws one result row and answers the mouse on it. A row finds its song through its control id,
 * which is one more than its key in SearchResults: id 1 shows key 0, and an id above ResultCount
 * is a blank row. A mouse move sets the hovered flag, and the repaint reads it to choose the
 * background. Column positions come from the shared ColumnWidths, which the page recomputes as it
 * paints. Icon clicks, tooltips and the menu go to the row input functions; a double click plays
 * from here.
 */
#include "ui/results/result_row.h"

#include <string>

#include "base/named_tools.h"
#include "base/scoped_gdi.h"
#include "base/display_scale.h"
#include "base/picture_path.h"
#include "player/play_queue.h"
#include "player/queue_edit.h"
#include "store/settings_file.h"
#include "service/search.h"
#include "player/my_music.h"
#include "ui/results/result_row_input.h"
#include "ui/results/results_page.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/download_glyph.h"
#include "ui/shell/theme.h"

namespace {

constexpr char PopularityPlaceholder[] = "----------";
constexpr COLORREF TextColor = RGB(50, 50, 50);
constexpr COLORREF NumberColor = RGB(200, 200, 200);
constexpr COLORREF DurationColor = RGB(145, 145, 146);
constexpr BYTE HoverRgb[3] = {242, 242, 243};
constexpr BYTE OddRgb[3] = {250, 250, 250};
constexpr BYTE EvenRgb[3] = {255, 255, 255};
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER;
// Song texts are cut with an ellipsis, and an "&" in them is a plain character.
constexpr UINT SongTextFlags = DT_END_ELLIPSIS | DT_NOPREFIX;

int TextGap() { return ScaleInt(10); }

void DrawCell(HDC hdc, const std::string& text, RECT rect, UINT extraFlags = 0) {
  DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &rect, TextFlags | extraFlags);
}

void DrawHeart(HDC hdc, const RECT& textRect, int height, const Song& song) {
  // At 96 DPI the heart column's text runs from 80 to 110, which puts the heart at 78 to 109, and
  // at 7 to 27 in a row 34 high.
  RECT target = {textRect.left - ScaleInt(2), ScaleInt(7), textRect.right - ScaleInt(1),
                 height - ScaleInt(7)};
  DrawHeartGlyph(hdc, target, SongHearted(song));
}

// Walks the columns from the row's own left edge. Each text stops TextGap short of the next
// column: at 96 DPI column 1 starts at 40 and its text ends at 70. Column 0 draws nothing but
// still moves x on. A column that changes the text colour puts TextColor back for those after it.
void DrawColumns(HDC hdc, const ResultRow& row, int height) {
  int x = 0;
  for (int i = 0; i < 9; ++i) {
    const RECT text = {x, 0, x + ColumnWidths[i] - TextGap(), height};
    switch (i) {
      case 1:
        SetTextColor(hdc, NumberColor);
        DrawCell(hdc, TwoDigits(row.number), text);
        SetTextColor(hdc, TextColor);
        break;
      case 2:
        DrawHeart(hdc, text, height, row.song);
        break;
      case 3:
        DrawDownloadGlyph(hdc, x, 0, DownloadMarkOf(row.song));
        break;
      case 4:
        DrawCell(hdc, row.title, text, SongTextFlags);
        break;
      case 5:
        DrawCell(hdc, row.artist, text, SongTextFlags);
        break;
      case 6:
        DrawCell(hdc, row.album, text, SongTextFlags);
        break;
      case 7:
        SetTextColor(hdc, DurationColor);
        DrawCell(hdc, row.durationText, text);
        SetTextColor(hdc, TextColor);
        break;
      case 8:
        DrawCell(hdc, PopularityPlaceholder, text);
        break;
    }
    x += ColumnWidths[i];
  }
}

void DrawRow(HWND hwnd, HDC hdc) {
  ScopedToolRun pens(hdc, CreatePen(PS_NULL, 0, 0));
  const int n = GetDlgCtrlID(hwnd);
  // A blank row draws nothing, but PaintRow still ends the paint, so Windows does not keep asking
  // for it.
  if (n > ResultCount) return;
  const ResultRow& row = SearchResults[n - 1];
  RECT client;
  GetClientRect(hwnd, &client);
  const BYTE* rgb = row.hovered == 1 ? HoverRgb : (n % 2 == 1 ? OddRgb : EvenRgb);
  ScopedBrush brush(CreateSolidBrush(RGB(rgb[0], rgb[1], rgb[2])));
  ScopedSelect selectBrush(hdc, brush);
  // Text is drawn on an opaque box by default, so the box takes the row's colour.
  SetBkColor(hdc, RGB(rgb[0], rgb[1], rgb[2]));
  Rectangle(hdc, 0, 0, client.right, client.bottom);

  // Declared before its selection, so that it is destroyed after it: a font must not be deleted
  // while selected.
  ScopedFont font(CreateFontA(ScaleInt(18), 0, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, TextColor);
  DrawColumns(hdc, row, client.bottom);
}

void PaintRow(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  DrawRow(hwnd, hdc);
  EndPaint(hwnd, &ps);
}

void SetRowHover(ResultRow& row, int hovered) {
  row.hovered = hovered;
  InvalidateRect(row.hwnd, nullptr, TRUE);
}

void TrackRowMouse(HWND hwnd) {
  const int key = GetDlgCtrlID(hwnd) - 1;
  ResultRow& self = SearchResults[key];
  // Mouse moves come in a stream, so only a change repaints. The list keys light rows with the
  // same flag, so the loop below also puts out a row lit by them.
  if (self.hovered == 0) SetRowHover(self, 1);
  for (auto& [otherKey, row] : SearchResults) {
    if (otherKey != key && row.hovered == 1) SetRowHover(row, 0);
  }
}

// A blank row (left over from a longer list) holds a song that is no longer
// shown, and a row without a usable id (0: missing, mistyped or beyond 64
// bits) names no song: neither starts anything.
void PlayRow(HWND hwnd) {
  const int n = GetDlgCtrlID(hwnd);
  if (n > ResultCount) return;
  const int64_t songId = SearchResults[n - 1].songId;
  if (songId == 0) return;
  // With the setting on, which is the default, the double click plays from the results at this
  // row; with it off, only this song is handed to PlayAppended.
  if (!SettingFlag("playback.doubleClickReplaces", true)) {
    PlayAppended(SearchResults[n - 1].song);
    return;
  }
  PlayFromResults(n - 1, n);
}

}  // namespace

LRESULT CALLBACK ResultRowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintRow(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      TrackRowMouse(hwnd);
      OnRowIconHover(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      OnRowPress(hwnd, GET_X_LPARAM(lParam));
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:  // a quick second right click opens the menu again
      OnRowMenu(hwnd);
      return 0;
    case WM_SETCURSOR:
      if (OnRowSetCursor(hwnd, wParam, lParam)) return TRUE;
      break;
    case WM_TIMER:
      if (wParam == TooltipTimer) OnRowTooltipTimer(hwnd);
      return 0;
    case WM_LBUTTONDBLCLK:
      PlayRow(hwnd);
      return 0;
  }
  // Used in place of the STATIC procedure, DefWindowProcA reports the row as client area, so mouse
  // messages arrive here, and it passes a wheel turn up to the page.
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

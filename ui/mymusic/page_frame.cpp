/*
 * Lays out and paints the frame that several pages share, and answers which pill lies under a
 * point. A page passes its title, labels and hover state to `PaintPageFrame`, which paints the
 * face first and then the title, pills and column titles over it. Painting, hit testing and list
 * placement all derive from the same small scaled helpers, so a measure changed in one place moves
 * them together. No state is kept here: the hovered pill belongs to the calling page, and the
 * songs to play are read from the `SongLists` entry of its list.
 */
#include "ui/mymusic/page_frame.h"

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/queue_edit.h"
#include "ui/shell/song_list.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF TitleColor = RGB(57, 57, 57);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF WhiteHover = RGB(242, 242, 242);
constexpr COLORREF PillOutline = RGB(217, 217, 217);
constexpr COLORREF PillInk = RGB(89, 89, 89);
constexpr COLORREF ColumnTitleColor = RGB(100, 100, 100);
// DT_NOPREFIX keeps an "&" in a title as a character instead of turning it into an underline.
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

int Margin() { return ScaleInt(28); }
int PillWidth() { return ScaleInt(140); }
// At a scale of 1 the pills span y 68 to 102, the column titles start at 118 and the list at 118 +
// 34 = 152.
int PillTop() { return Margin() + ScaleInt(40); }
int PillBottom() { return Margin() + ScaleInt(74); }
int ColumnTitlesTop() { return Margin() + ScaleInt(90); }

HFONT PageFont(int height, int weight) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

// Draws with the device context's current background mode, so the caller sets TRANSPARENT first;
// otherwise the text would carry an opaque box over the pills.
void DrawLabel(HDC hdc, const char* text, RECT box, COLORREF color, int height, int weight, UINT flags) {
  ScopedFont font(PageFont(height, weight));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, color);
  DrawTextA(hdc, text, -1, &box, flags);
}

}  // namespace

void PaintPageFace(HDC hdc, const RECT& client) {
  PaintTools tools{hdc};
  UseNullPen(tools);
  UseBrush(tools, White);
  // With a null pen GDI draws a rectangle one pixel smaller in width and height, so the extra 1 is
  // needed to cover the right and bottom edges.
  Rectangle(hdc, 0, 0, client.right + 1, client.bottom + 1);
}

void PlayWholeList(HWND list) {
  // The songs are copied out of the rows in their shown order; 0 names the first of them as the
  // start.
  std::vector<Song> songs;
  for (const SongListRow& row : SongLists[list].rows) songs.push_back(row.song);
  PlaySongList(songs, 0);
}

void DrawPageTitle(HDC hdc, const std::string& title, int pageWidth) {
  const int m = Margin();
  RECT box = {m, m - ScaleInt(8), pageWidth - m, m + ScaleInt(16)};
  DrawLabel(hdc, title.c_str(), box, TitleColor, ScaleInt(24), 800, TextFlags | DT_END_ELLIPSIS);
}

void DrawPlayAllPill(HDC hdc, bool hovered) {
  const int m = Margin(), top = PillTop();
  {
    // The inner block ends the life of `tools` before `DrawLabel` selects its font into the same
    // device context.
    PaintTools tools{hdc};
    UseNullPen(tools);
    UseBrush(tools, hovered ? AccentRedHover : AccentRed);
    RoundRect(hdc, m, top, m + PillWidth(), PillBottom(), ScaleInt(32), ScaleInt(32));
    UseBrush(tools, White);
    // The play triangle is 10 units wide and 14 high, with its tip at 17, half of the pill's
    // height of 34.
    const POINT triangle[3] = {{m + ScaleReal(22.0), top + ScaleReal(10.0)},
                               {m + ScaleReal(22.0), top + ScaleReal(24.0)},
                               {m + ScaleReal(32.0), top + ScaleReal(17.0)}};
    SetPolyFillMode(hdc, WINDING);
    Polygon(hdc, triangle, 3);
  }
  // The label is centred in the part right of the first 20 units: its middle falls at 80 rather
  // than 70, leaving room for the triangle, which ends at 32.
  RECT label = {m + ScaleInt(20), top, m + PillWidth(), PillBottom()};
  DrawLabel(hdc, "播放全部", label, White, ScaleInt(20), 500, TextFlags | DT_CENTER);
}

void DrawWhitePill(HDC hdc, const char* label, bool hovered) {
  // At a scale of 1 this is 28 + 140 + 10 = 178, and the pill ends at 308. `PillAt` repeats both
  // figures, so change them together.
  const int left = Margin() + PillWidth() + ScaleInt(10), top = PillTop();
  {
    PaintTools tools{hdc};
    UsePen(tools, ScaleStroke(1.0), PillOutline);
    UseBrush(tools, hovered ? WhiteHover : White);
    RoundRect(hdc, left, top, left + ScaleInt(130), PillBottom(), ScaleInt(32), ScaleInt(32));
  }
  RECT box = {left, top, left + ScaleInt(130), PillBottom()};
  DrawLabel(hdc, label, box, PillInk, ScaleInt(20), 500, TextFlags | DT_CENTER);
}

void DrawColumnTitles(HDC hdc, const char* lastTitle, int pageWidth) {
  // Only the left and right edges are used, so the height passed is 0.
  const RECT list = ListPlace(pageWidth, 0);
  const char* titles[] = {"音乐标题", "歌手", "专辑", "时长", lastTitle};
  for (int i = 0; i < 5; ++i) {
    // A null `lastTitle` skips the fifth heading; the other four are fixed.
    if (!titles[i]) continue;
    // The headings take their positions from the list's own column function, for columns 4 to 8,
    // so they stay above the cells when the width changes.
    const int left = list.left + SongListColumnLeft(list.right - list.left, 4 + i);
    RECT box = {left, ColumnTitlesTop(), left + ScaleInt(200), ColumnTitlesTop() + ScaleInt(34)};
    DrawLabel(hdc, titles[i], box, ColumnTitleColor, ScaleInt(18), 500, TextFlags);
  }
}

PagePill PillAt(int x, int y, bool hasWhitePill) {
  // The edges themselves count as outside, as do the 10 units between the pills. The test uses the
  // bounding box, so the rounded corners still count as the pill.
  if (y <= PillTop() || y >= PillBottom()) return NoPill;
  const int m = Margin();
  if (x > m && x < m + PillWidth()) return PlayAllPill;
  const int left = m + PillWidth() + ScaleInt(10);
  if (hasWhitePill && x > left && x < left + ScaleInt(130)) return WhitePill;
  return NoPill;
}

RECT ListPlace(int pageWidth, int pageHeight) {
  // The list keeps the left margin but runs to the page's right and bottom edges.
  return {Margin(), ColumnTitlesTop() + ScaleInt(34), pageWidth, pageHeight};
}

void PaintPageFrame(HWND hwnd, const std::string& title, const char* whitePill, PagePill hovered,
                    const char* lastTitle) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintPageFace(hdc, client);
  SetBkMode(hdc, TRANSPARENT);
  DrawPageTitle(hdc, title, client.right);
  DrawPlayAllPill(hdc, hovered == PlayAllPill);
  if (whitePill) DrawWhitePill(hdc, whitePill, hovered == WhitePill);
  DrawColumnTitles(hdc, lastTitle, client.right);
}

void PlacePageList(HWND page, HWND list) {
  RECT client;
  GetClientRect(page, &client);
  const RECT place = ListPlace(client.right, client.bottom);
  MoveWindow(list, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

void TrackPillHover(HWND page, PagePill* hovered, PagePill now) {
  // Mouse moves come in great number; without this test each one would repaint the page.
  if (*hovered == now) return;
  *hovered = now;
  // No erase is asked for, because the paint covers the whole face anyway.
  InvalidateRect(page, nullptr, FALSE);
}

// The list's paint: the rows in view only, then the scroll bar over them.
#include <algorithm>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/my_music.h"
#include "service/search.h"
#include "ui/shell/song_list.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/download_glyph.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF TextColor = RGB(50, 50, 50);
constexpr COLORREF MarkedColor = AccentRed;
constexpr COLORREF NumberColor = RGB(200, 200, 200);
constexpr COLORREF DurationColor = RGB(145, 145, 146);
constexpr COLORREF HoverColor = RGB(242, 242, 243);
constexpr COLORREF SelectedColor = RGB(232, 232, 234);
// Odd and even follow the row number shown, not the index: index 0 is painted as row 01 and takes
// OddColor.
constexpr COLORREF OddColor = RGB(250, 250, 250);
constexpr COLORREF EvenColor = RGB(255, 255, 255);
constexpr COLORREF BarTrackColor = RGB(225, 225, 226);
constexpr int RightMargin = 28;
constexpr UINT CellFlags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

// Fixed columns at 96 DPI: blank, number, heart, download, ..., duration, last.
constexpr int FixedWidths[] = {40, 40, 40, 40, 80, 130};

// Lefts and widths are in device pixels, already scaled. The order is blank, number, heart,
// download, title, artist, album, duration, last, and the painting code addresses the columns by
// these indexes.
struct Columns {
  int left[9];
  int width[9];
};

// Each column starts where the one before it ends, so a column of width 0 shares its left edge
// with the next.
Columns Place(const int (&widths)[9]) {
  Columns c{};
  int x = 0;
  for (int i = 0; i < 9; ++i) {
    c.left[i] = x;
    c.width[i] = widths[i];
    x += widths[i];
  }
  return c;
}

// A narrow list (the queue panel) keeps the title, the artist and the duration.
constexpr int NarrowList = 600;  // 96 DPI
// The fixed part of the narrow layout. These must add up to the fixed entries of the widths array
// in NarrowColumns, or the title and artist get the wrong remainder.
constexpr int NarrowWidths[] = {10, 30, 30, 30, 60};

Columns NarrowColumns(int listWidth) {
  int fixed = 0;
  for (int w : NarrowWidths) fixed += ScaleInt(w);
  const int free = std::max(0, listWidth - ScaleInt(RightMargin) - fixed);
  // The album and the last column get no width. At 96 DPI a 400 pixel list leaves 400 - 28 - 160 =
  // 212, so the title gets 127 and the artist 84.
  const int widths[9] = {ScaleInt(10),
                         ScaleInt(30),
                         ScaleInt(30),
                         ScaleInt(30),
                         int(free * 0.6),
                         int(free * 0.4),
                         0,
                         ScaleInt(60),
                         0};
  return Place(widths);
}

Columns ColumnsFor(int listWidth) {
  if (listWidth < ScaleInt(NarrowList)) return NarrowColumns(listWidth);
  int fixed = 0;
  for (int w : FixedWidths) fixed += ScaleInt(w);
  // The page's right margin holds the scroll bar, as the results page keeps one.
  const int free = std::max(0, listWidth - ScaleInt(RightMargin) - fixed);
  // The three shares add up to just under 1 and are cut to whole pixels, so the columns never pass
  // the right margin unless the fixed ones alone do. At 96 DPI a 1000 pixel list leaves 1000 - 28
  // - 370 = 602: title 312, artist 133, album 155.
  const int widths[9] = {ScaleInt(40),       ScaleInt(40),       ScaleInt(40),
                         ScaleInt(40),       int(free * 0.5195), int(free * 0.2225),
                         int(free * 0.2579), ScaleInt(80),       ScaleInt(130)};
  return Place(widths);
}

// The 10 pixels taken off the right keep a gap between neighbouring cells. The font and the
// transparent background mode must already be set on the DC, as PaintSongList does.
void DrawCell(HDC hdc, const std::string& text, int left, int width, int top, COLORREF color) {
  RECT rect = {left, top, left + width - ScaleInt(10), top + SongListRowHeight()};
  SetTextColor(hdc, color);
  DrawTextA(hdc, text.c_str(), static_cast<int>(text.size()), &rect, CellFlags);
}

// The last column: a text, a download's progress bar before it, an action after it.
void PaintLastColumn(PaintTools& tools, const SongListRow& row, int top, int left, int width) {
  HDC hdc = tools.hdc;
  int textLeft = left;
  // Progress counts in thousandths and a negative value means no bar. At 96 DPI a progress of 250
  // fills 50 * 250 / 1000 = 12 pixels, and anything above 1000 is drawn as full.
  if (row.progress >= 0) {
    const int barWidth = ScaleInt(50), barTop = top + SongListRowHeight() / 2 - ScaleInt(2);
    UseBrush(tools, BarTrackColor);
    Rectangle(hdc, left, barTop, left + barWidth, barTop + ScaleInt(4));
    UseBrush(tools, MarkedColor);
    Rectangle(hdc, left, barTop, left + barWidth * std::min(row.progress, 1000) / 1000, barTop + ScaleInt(4));
    textLeft += barWidth + ScaleInt(6);
  }
  // The text ends before the action, cut with an ellipsis where both do not fit.
  int actionWidth = 0;
  if (!row.action.empty()) {
    SIZE size{};
    GetTextExtentPoint32A(hdc, row.action.c_str(), static_cast<int>(row.action.size()), &size);
    actionWidth = size.cx + ScaleInt(6);
  }
  // The width is what remains after the bar and the action. With left 800, width 130, a bar and an
  // action 40 pixels wide, the text runs from 856 to 874 and the action starts at 880, which
  // leaves the 6 pixel gap.
  DrawCell(hdc, row.when, textLeft, left + width - textLeft - actionWidth, top, DurationColor);
  if (row.action.empty()) return;
  RECT action = {left, top, left + width - ScaleInt(10), top + SongListRowHeight()};
  SetTextColor(hdc, MarkedColor);
  DrawTextA(hdc, row.action.c_str(), static_cast<int>(row.action.size()), &action, CellFlags | DT_RIGHT);
}

void PaintRow(PaintTools& tools, const SongList& list, int index, int top, const Columns& c, int width) {
  HDC hdc = tools.hdc;
  const SongListRow& row = list.rows[index];
  // The order decides: a row both selected and hovered shows the selected colour.
  const COLORREF face = index == list.selected  ? SelectedColor
                        : index == list.hovered ? HoverColor
                        : index % 2 == 0        ? OddColor
                                                : EvenColor;
  UseBrush(tools, face);
  // With a null pen GDI draws a rectangle one pixel short on the right and bottom, hence the + 1
  // on both.
  Rectangle(hdc, 0, top, width - ScaleInt(RightMargin) + 1, top + SongListRowHeight() + 1);
  // The marked row shows a triangle pointing right in place of its number. The triangle needs a
  // pen, so the null pen is put back afterwards; otherwise the rectangles that follow would get a
  // red outline.
  if (index == list.marked) {
    UseBrush(tools, MarkedColor);
    UsePen(tools, 1, MarkedColor);
    const int x = c.left[1], y = top + SongListRowHeight() / 2;
    POINT sign[3] = {{x, y - ScaleInt(5)}, {x, y + ScaleInt(5)}, {x + ScaleInt(8), y}};
    Polygon(hdc, sign, 3);
    UseNullPen(tools);
  } else {
    DrawCell(hdc, TwoDigits(index + 1), c.left[1], c.width[1], top, NumberColor);
  }
  const RECT heart = {c.left[2] - ScaleInt(2), top + ScaleInt(7), c.left[2] + c.width[2] - ScaleInt(11),
                      top + SongListRowHeight() - ScaleInt(7)};
  // A greyed row has neither heart nor download glyph, and its texts take the number's pale grey.
  // If it is also marked, its title still turns red.
  if (!row.greyed) {
    DrawHeartGlyph(hdc, heart, SongHearted(row.song));
    DrawDownloadGlyph(hdc, c.left[3], top, DownloadMarkOf(row.song));
  }
  const COLORREF ink = row.greyed ? NumberColor : TextColor;
  DrawCell(hdc, row.title, c.left[4], c.width[4], top, index == list.marked ? MarkedColor : ink);
  DrawCell(hdc, row.artist, c.left[5], c.width[5], top, ink);
  DrawCell(hdc, row.album, c.left[6], c.width[6], top, ink);
  DrawCell(hdc, row.duration, c.left[7], c.width[7], top, DurationColor);
  PaintLastColumn(tools, row, top, c.left[8], c.width[8]);
}

}  // namespace

int SongListRowHeight() { return ScaleInt(34); }

int SongListContentHeight(const SongList& list) {
  return static_cast<int>(list.rows.size()) * SongListRowHeight();
}

int SongListMaxScroll(const SongList& list, int clientHeight) {
  return MaxScrollOf(SongListContentHeight(list), clientHeight);
}

// Uses the same content height, scroll position and highlight condition as the PaintScrollBar call
// in PaintSongList; change them together so the thumb's rectangle matches what is drawn.
RECT SongListThumb(const SongList& list, RECT client) {
  return ScrollThumb(client, SongListContentHeight(list), list.scrollY, list.barHot || list.dragging);
}

// The column must be 0 to 8; it is not checked.
int SongListColumnLeft(int listWidth, int column) { return ColumnsFor(listWidth).left[column]; }

// Searching from the right makes the later column win where two share a left edge: in a narrow
// list the empty album column is passed over for the duration. An x beyond the last column still
// gives 8, and a negative x gives 0.
int SongListColumnAt(HWND hwnd, int x) {
  RECT client;
  GetClientRect(hwnd, &client);
  const Columns c = ColumnsFor(client.right);
  for (int i = 8; i >= 0; --i) {
    if (x >= c.left[i]) return i;
  }
  return 0;
}

void PaintSongList(HWND hwnd, SongList& list) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintTools tools{hdc};
  // Must come before the first fill, since the rectangles below count on having no outline.
  UseNullPen(tools);
  UseBrush(tools, EvenColor);
  Rectangle(hdc, 0, 0, client.right + 1, client.bottom + 1);
  // Declared before its selection, so that the selection is destroyed first and the font after it.
  ScopedFont font(CreateFontA(ScaleInt(18), 0, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  ScopedSelect selectFont(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  const Columns c = ColumnsFor(client.right);
  const int rowHeight = SongListRowHeight();
  const int count = static_cast<int>(list.rows.size());
  // Rows partly in view count too. With rows of 34, scrollY 100 and a client height of 400, first
  // is 100 / 34 = 2 and last is 499 / 34 = 14; row 2 is then painted at top -32. The - 1 leaves
  // out a row that would start exactly at the bottom edge. An empty list gives 0 and -1, so the
  // loop does not run.
  list.firstPainted = std::min(count, list.scrollY / rowHeight);
  list.lastPainted = std::min(count - 1, (list.scrollY + client.bottom - 1) / rowHeight);
  list.rowsPainted = 0;
  for (int i = list.firstPainted; i <= list.lastPainted; ++i) {
    PaintRow(tools, list, i, i * rowHeight - list.scrollY, c, client.right);
    ++list.rowsPainted;
  }
  PaintScrollBar(tools, client, SongListContentHeight(list), list.scrollY, list.barHot || list.dragging);
}

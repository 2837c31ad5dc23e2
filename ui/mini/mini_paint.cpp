/*
 * Draws the mini player and supplies the rectangles its window uses for hit testing, so a button
 * reacts exactly where it is drawn. The song comes from Player and the queue, while hover and
 * scroll positions arrive in a MiniLook; nothing is remembered between paints. Measuring uses the
 * same strings and fonts as drawing, which lets the window decide from the widths whether to
 * scroll. The layout numbers are 96-DPI pixels, scaled at each use.
 */
#include "ui/mini/mini_paint.h"

#include <cstring>
#include <string>

#include "base/app_identity.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/cover_bitmap.h"
#include "player/player_commands.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "ui/shell/failure_line.h"
#include "ui/shell/heart_glyph.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF Background = RGB(255, 255, 255);
constexpr COLORREF Border = RGB(224, 224, 224);
constexpr COLORREF CoverPlace = RGB(240, 240, 240);
constexpr COLORREF TitleColor = RGB(51, 51, 51);
constexpr COLORREF ArtistColor = RGB(136, 136, 136);
constexpr COLORREF ButtonColor = RGB(51, 51, 51);
constexpr COLORREF ButtonHoverColor = RGB(240, 103, 103);
constexpr COLORREF CloseHoverColor = AccentRed;
constexpr COLORREF PlayDiscColor = RGB(245, 245, 245);
constexpr COLORREF PlayDiscHoverColor = RGB(229, 229, 229);
constexpr COLORREF PlayGlyphColor = RGB(46, 46, 46);

constexpr int CoverLeft = 6, CoverTop = 6, CoverSquare = 40, CoverCorner = 6;
constexpr int TextLeft = 54, TextRight = 172;
constexpr int TitleTop = 7, TitleBottom = 27, TitleFontHeight = 16;
constexpr int ArtistTop = 28, ArtistBottom = 45, ArtistFontHeight = 13;
constexpr int FontWeight = 500;
constexpr int ScrollGap = 32;
constexpr int ButtonMiddle = 26;
// DT_NOPREFIX prints an ampersand in a title as it is. DT_NOCLIP is possible because DrawLine sets
// its own clip rectangle.
constexpr UINT TextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;

// A button is square, so the width serves as its height too.
struct Cell {
  int left, width;
};
// Indexed by MiniButton, so the order must match the enum. The last cell ends at 336, inside the
// window's width of 340.
constexpr Cell Cells[] = {{178, 24}, {204, 28}, {234, 24}, {262, 24}, {288, 24}, {312, 24}};

// Before the first song the window shows the program's name.
std::string ShownTitle() { return Player.title.empty() ? std::string(AppTitle) : Player.title; }

// A song that could not be played says why in the artist's place, for a while.
std::string ShownArtist() {
  std::string failure = FailureLine();
  return failure.empty() ? Player.artist : failure;
}

HFONT MiniFont(int height) {
  return CreateFontA(ScaleInt(height), 0, 0, 0, FontWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace);
}

// The extent depends on the font selected in the DC, so the font that will draw the text is
// selected first.
int TextWidth(HDC hdc, int fontHeight, const std::string& text) {
  ScopedFont font(MiniFont(fontHeight));
  ScopedSelect selectFont(hdc, font);
  // Zeroed so that a failed measurement gives width 0, which counts as fitting.
  SIZE size = {};
  GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void Line(HDC hdc, int x1, int y1, int x2, int y2) {
  MoveToEx(hdc, x1, y1, nullptr);
  LineTo(hdc, x2, y2);
}

void Triangle(HDC hdc, POINT a, POINT b, POINT c) {
  const POINT points[3] = {a, b, c};
  SetPolyFillMode(hdc, WINDING);
  Polygon(hdc, points, 3);
}

void DrawCover(HDC hdc) {
  const int left = ScaleInt(CoverLeft), top = ScaleInt(CoverTop), side = ScaleInt(CoverSquare);
  if (Player.cover.width <= 0) {
    PaintTools tools{hdc};
    UseNullPen(tools);
    UseBrush(tools, CoverPlace);
    // With a null pen GDI leaves out the last column and row; the extra pixel makes up for it.
    RoundRect(hdc, left, top, left + side + 1, top + side + 1, ScaleInt(CoverCorner), ScaleInt(CoverCorner));
    return;
  }
  // Destruction runs backwards through these three: the selection ends first, then the memory DC,
  // then the bitmap, which cannot be deleted while selected.
  ScopedBitmap bitmap(CoverBitmapFromPixels(Player.cover));
  ScopedMemoryDc memoryDc(hdc);
  ScopedSelect selectBitmap(memoryDc, bitmap);
  BITMAP info{};
  GetObjectA(bitmap, sizeof(info), &info);
  // HALFTONE averages source pixels, so a large cover shrinks more smoothly than when lines are
  // dropped.
  SetStretchBltMode(hdc, HALFTONE);
  StretchBlt(hdc, left, top, side, side, memoryDc, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
}

// While scrolling, a text too long for its place is drawn twice, a gap apart,
// moved left by `offset`; at rest it ends in an ellipsis.
void DrawLine(HDC hdc, const std::string& text, RECT place, int fontHeight, COLORREF color, int offset,
              bool scrolling) {
  ScopedFont font(MiniFont(fontHeight));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, color);
  SetBkMode(hdc, TRANSPARENT);
  // Keeps a scrolled text off the cover on its left and the buttons on its right.
  ScopedClipRect clip(hdc, place);
  if (!scrolling) {
    DrawTextA(hdc, text.c_str(), -1, &place, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    return;
  }
  SIZE size = {};
  GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &size);
  RECT at = {place.left - offset, place.top, place.left - offset + size.cx, place.bottom};
  DrawTextA(hdc, text.c_str(), -1, &at, TextFormat);
  // A line that fits stays at offset 0 while the other one scrolls, so it is drawn once. For a
  // long line at offset 0 the second copy would still lie beyond the place.
  if (offset > 0) {
    // At 96 DPI with left edge 54, width 200 and offset 10, the first copy covers 44 to 244 and
    // the second starts after the gap of 32, at 276.
    OffsetRect(&at, size.cx + MiniScrollGap(), 0);
    DrawTextA(hdc, text.c_str(), -1, &at, TextFormat);
  }
}

POINT Middle(MiniButton button) {
  const RECT box = MiniButtonRect(button);
  return {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

COLORREF GlyphColor(MiniButton button, MiniButton hovered) {
  if (button != hovered) return ButtonColor;
  return button == MiniClose ? CloseHoverColor : ButtonHoverColor;
}

void DrawSkip(HDC hdc, PaintTools& tools, MiniButton button, MiniButton hovered) {
  const POINT m = Middle(button);
  // The sign mirrors one drawing. For previous the bar and the triangle's tip are at x - 5 and its
  // base at x + 5; for next the sides swap.
  const int s = button == MiniPrevious ? 1 : -1;  // previous points left, next right
  const int five = ScaleInt(5), six = ScaleInt(6);
  UsePen(tools, ScaleStroke(1.0), GlyphColor(button, hovered));
  UseBrush(tools, GlyphColor(button, hovered));
  Line(hdc, m.x - s * five, m.y - six, m.x - s * five, m.y + six);
  Triangle(hdc, {m.x - s * five, m.y}, {m.x + s * five, m.y - six}, {m.x + s * five, m.y + six});
}

void DrawPlayPause(HDC hdc, PaintTools& tools, MiniButton hovered) {
  const RECT box = MiniButtonRect(MiniPlayPause);
  const POINT m = Middle(MiniPlayPause);
  const COLORREF disc = hovered == MiniPlayPause ? PlayDiscHoverColor : PlayDiscColor;
  // The pen takes the disc's colour as well, so the circle shows no outline.
  UsePen(tools, ScaleStroke(1.0), disc);
  UseBrush(tools, disc);
  Ellipse(hdc, box.left, box.top, box.right, box.bottom);
  UsePen(tools, ScaleStroke(1.0), PlayGlyphColor);
  UseBrush(tools, PlayGlyphColor);
  const int six = ScaleInt(6);
  // Any state other than 1 shows the play triangle. The pause bars run from -5 to -2 and from 2 to
  // 5 around the middle.
  if (Player.playing == 1) {
    Rectangle(hdc, m.x - ScaleInt(5), m.y - six, m.x - ScaleInt(2), m.y + six);
    Rectangle(hdc, m.x + ScaleInt(2), m.y - six, m.x + ScaleInt(5), m.y + six);
  } else {
    // The triangle reaches 6 to the right but 4 to the left, because its weight lies near the
    // base; this makes it look centred in the disc.
    Triangle(hdc, {m.x + ScaleInt(6), m.y}, {m.x - ScaleInt(4), m.y - six}, {m.x - ScaleInt(4), m.y + six});
  }
}

bool CurrentHearted() {
  const Song* song = CurrentQueuedSong();
  // The queue may have no current song, which counts as not hearted.
  return song && SongHearted(*song);
}

void DrawHeart(HDC hdc) {
  const POINT m = Middle(MiniHeart);
  const int half = ScaleInt(8);
  DrawHeartGlyph(hdc, RECT{m.x - half, m.y - half, m.x + half, m.y + half}, CurrentHearted());
}

// A window with its caption bar: the full player.
void DrawFullWindow(HDC hdc, PaintTools& tools, MiniButton hovered) {
  const POINT m = Middle(MiniFullWindow);
  const int w = ScaleInt(7), h = ScaleInt(6);
  UsePen(tools, ScaleStroke(1.0), GlyphColor(MiniFullWindow, hovered));
  Line(hdc, m.x - w, m.y - h, m.x + w, m.y - h);
  // Continues from where Line left the current position, so the four strokes close into a frame.
  LineTo(hdc, m.x + w, m.y + h);
  LineTo(hdc, m.x - w, m.y + h);
  LineTo(hdc, m.x - w, m.y - h);
  Line(hdc, m.x - w, m.y - h + ScaleInt(3), m.x + w, m.y - h + ScaleInt(3));
}

void DrawClose(HDC hdc, PaintTools& tools, MiniButton hovered) {
  const POINT m = Middle(MiniClose);
  const int d = ScaleInt(5);
  UsePen(tools, ScaleStroke(1.0), GlyphColor(MiniClose, hovered));
  // LineTo leaves out its end point; the extra pixel makes both arms of the cross equally long.
  Line(hdc, m.x - d, m.y - d, m.x + d + 1, m.y + d + 1);
  Line(hdc, m.x + d, m.y - d, m.x - d - 1, m.y + d + 1);
}

void DrawFrame(HDC hdc, PaintTools& tools, const RECT& client) {
  UsePen(tools, 1, Border);
  UseBrush(tools, Background);
  // Fills the whole client area, which is why the window can be invalidated without an erase.
  Rectangle(hdc, 0, 0, client.right, client.bottom);
}

}  // namespace

RECT MiniButtonRect(MiniButton button) {
  // MiniNone is -1 and would read before the start of Cells; the empty rectangle returned instead
  // contains no point.
  if (button < MiniPrevious || button > MiniClose) return RECT{};
  const Cell cell = Cells[button];
  // Centres the square on y 26: at 96 DPI a width of 28 runs from 12 to 40 and a width of 24 from
  // 14 to 38.
  const int top = ScaleInt(ButtonMiddle) - ScaleInt(cell.width) / 2;
  // Left and width are scaled separately, so rounding cannot make the box wider than it is high.
  return RECT{ScaleInt(cell.left), top, ScaleInt(cell.left) + ScaleInt(cell.width),
              top + ScaleInt(cell.width)};
}

RECT MiniTitleRect() {
  return RECT{ScaleInt(TextLeft), ScaleInt(TitleTop), ScaleInt(TextRight), ScaleInt(TitleBottom)};
}

RECT MiniArtistRect() {
  return RECT{ScaleInt(TextLeft), ScaleInt(ArtistTop), ScaleInt(TextRight), ScaleInt(ArtistBottom)};
}

int MiniScrollGap() { return ScaleInt(ScrollGap); }

SIZE MeasureMiniTexts(HWND hwnd) {
  HDC hdc = GetDC(hwnd);
  // The SIZE carries two widths: cx for the title, cy for the artist. Neither is a height.
  const SIZE widths = {TextWidth(hdc, TitleFontHeight, ShownTitle()),
                       TextWidth(hdc, ArtistFontHeight, ShownArtist())};
  ReleaseDC(hwnd, hdc);
  return widths;
}

bool MiniHasHeart() {
  const Song* song = CurrentQueuedSong();
  // Song id 0 means nothing is loaded. The ids are compared because the queue's current song can
  // differ from the one in the player.
  return Player.songId != 0 && song && song->id == Player.songId;
}

void PaintMiniPlayer(HWND hwnd, const MiniLook& look) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  {
    // The block ends these tools before the cover and the texts select their own objects into the
    // same DC.
    PaintTools tools{hdc};
    // Comes first because it fills the whole window and would cover anything drawn before it.
    DrawFrame(hdc, tools, client);
    DrawSkip(hdc, tools, MiniPrevious, look.hovered);
    DrawPlayPause(hdc, tools, look.hovered);
    DrawSkip(hdc, tools, MiniNext, look.hovered);
    DrawFullWindow(hdc, tools, look.hovered);
    DrawClose(hdc, tools, look.hovered);
  }
  if (MiniHasHeart()) DrawHeart(hdc);
  DrawCover(hdc);
  DrawLine(hdc, ShownTitle(), MiniTitleRect(), TitleFontHeight, TitleColor, look.titleOffset, look.scrolling);
  const COLORREF artistColor = Player.failure != FailReason::None ? FailureLineColor : ArtistColor;
  DrawLine(hdc, ShownArtist(), MiniArtistRect(), ArtistFontHeight, artistColor, look.artistOffset,
           look.scrolling);
}

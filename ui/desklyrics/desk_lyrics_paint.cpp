// Painting the desktop lyrics: red text with a dark outline on the colour key,
// drawn without antialiasing so no pixel mixes text and key into a fringe.
#include <algorithm>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/desklyrics/desk_lyrics.h"
#include "ui/desklyrics/desk_lyrics_layout.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF LineColor = AccentRed;
constexpr COLORREF BelowColor = RGB(255, 236, 236);
constexpr COLORREF OutlineColor = RGB(28, 20, 20);
constexpr COLORREF BandColor = RGB(52, 52, 52);
constexpr COLORREF GlyphColor = RGB(235, 235, 235);
constexpr int Width = 900;
constexpr int BandHeight = 30;
constexpr int ControlSide = 24;
constexpr int ControlGap = 12;
constexpr double BelowRatio = 0.6;
constexpr double LineBoxRatio = 1.45;

// A negative height asks for the characters' own height without the leading. The caller owns the
// font and must delete it, here through ScopedFont.
HFONT DeskFont(int characterHeight, int weight) {
  return CreateFontA(-characterHeight, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                     NONANTIALIASED_QUALITY, 0, UiFontFace);
}

// The text in the outline colour around its place, then the text itself.
void DrawOutlined(HDC hdc, const std::string& text, RECT box, COLORREF color, int outline) {
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS;
  SetTextColor(hdc, OutlineColor);
  // Stepping by the outline gives three offsets an axis, so eight shifted copies once the centre
  // is skipped. The outline must be at least 1, or the step would be 0 and the loop would not end;
  // both callers keep to that.
  for (int dx = -outline; dx <= outline; dx += outline) {
    for (int dy = -outline; dy <= outline; dy += outline) {
      if (dx == 0 && dy == 0) continue;
      // A shifted copy of the same size, so a long text is cut with its ellipsis at the same
      // letter in every pass.
      RECT moved = box;
      OffsetRect(&moved, dx, dy);
      DrawTextA(hdc, text.c_str(), -1, &moved, format);
    }
  }
  SetTextColor(hdc, color);
  DrawTextA(hdc, text.c_str(), -1, &box, format);
}

void PaintLock(HDC hdc, const RECT& r, bool locked) {
  const int cx = (r.left + r.right) / 2, s = ScaleInt(1);
  // The null brush chosen by PaintControls leaves the body hollow. Rectangle excludes its right
  // and bottom edges, hence 7 against 6 for an even shape.
  Rectangle(hdc, cx - 6 * s, r.top + 11 * s, cx + 7 * s, r.top + 20 * s);
  // The shackle: open (one leg free) while unlocked.
  MoveToEx(hdc, cx - 4 * s, r.top + 11 * s, nullptr);
  LineTo(hdc, cx - 4 * s, r.top + 5 * s);
  LineTo(hdc, cx + 4 * s, r.top + 5 * s);
  // At 11 the leg meets the top of the body; at 8 it stops three units short.
  LineTo(hdc, cx + 4 * s, r.top + (locked ? 11 : 8) * s);
}

void PaintControls(HDC hdc, const DeskLayout& layout) {
  // Declared before the ScopedSelect that uses it, so it is destroyed after it; GDI objects must
  // not be deleted while selected. The font below keeps the same order.
  ScopedPen pen(CreatePen(PS_SOLID, ScaleInt(2), GlyphColor));
  ScopedSelect selectPen(hdc, pen);
  ScopedSelect selectBrush(hdc, GetStockObject(NULL_BRUSH));
  PaintLock(hdc, layout.controls[DeskLock], DeskLyrics.locked);
  ScopedFont font(DeskFont(ScaleInt(15), FW_BOLD));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, GlyphColor);
  RECT smaller = layout.controls[DeskSmaller], larger = layout.controls[DeskLarger];
  DrawTextA(hdc, "A-", -1, &smaller, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  DrawTextA(hdc, "A+", -1, &larger, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  const RECT& x = layout.controls[DeskClose];
  const int inset = ScaleInt(7);
  MoveToEx(hdc, x.left + inset, x.top + inset, nullptr);
  LineTo(hdc, x.right - inset, x.bottom - inset);
  MoveToEx(hdc, x.right - inset, x.top + inset, nullptr);
  LineTo(hdc, x.left + inset, x.bottom - inset);
}

}  // namespace

// The height comes from the layout itself, so the window fits both lines at any text size. With no
// scaling, size 32 gives 30 for the band, 46 and 27 for the lines and 6 spare: 109.
SIZE DeskLyricsSize(int32_t textSize) {
  const DeskLayout layout = LayOutDeskLyrics(ScaleInt(Width), textSize);
  return SIZE{ScaleInt(Width), layout.below.bottom + ScaleInt(6)};
}

DeskLayout LayOutDeskLyrics(int width, int32_t textSize) {
  DeskLayout l{};
  // Clamped again here, so a text size out of range from elsewhere can't break the layout.
  l.lineHeight = ScaleInt(std::clamp(textSize, DeskTextSmallest, DeskTextLargest));
  l.belowHeight = std::max(ScaleInt(12), static_cast<int>(l.lineHeight * BelowRatio));
  l.outline = std::max(1, ScaleInt(2));
  l.band = RECT{0, 0, width, ScaleInt(BandHeight)};
  const int side = ScaleInt(ControlSide), gap = ScaleInt(ControlGap);
  // Centres the row of controls: unscaled, (900 - 4 * 24 - 3 * 12) / 2 = 384, and each next
  // control starts 36 further right.
  int left = (width - DeskControlCount * side - (DeskControlCount - 1) * gap) / 2;
  const int top = (l.band.bottom - side) / 2;
  for (RECT& control : l.controls) {
    control = RECT{left, top, left + side, top + side};
    left += side + gap;
  }
  const int lineBox = static_cast<int>(l.lineHeight * LineBoxRatio);
  const int belowBox = static_cast<int>(l.belowHeight * LineBoxRatio);
  // Both text boxes keep an outline's width from the window's sides, leaving room for the shifted
  // copies.
  l.line = RECT{l.outline, l.band.bottom, width - l.outline, l.band.bottom + lineBox};
  l.below = RECT{l.outline, l.line.bottom, width - l.outline, l.line.bottom + belowBox};
  return l;
}

// Right and bottom edges are excluded, as in a RECT. The gaps between controls give -1, not 0,
// because 0 is DeskLock.
int DeskControlAt(const DeskLayout& layout, int x, int y) {
  for (int i = 0; i < DeskControlCount; ++i) {
    const RECT& r = layout.controls[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

void PaintDeskLyrics(HWND hwnd, bool hovered, const DeskLines& lines) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  const DeskLayout layout = LayOutDeskLyrics(client.right, DeskLyrics.textSize);
  {
    // Hovering fills the whole window, not just the strip of controls, so no background pixel has
    // the key colour and the window can be dragged from any free spot.
    ScopedBrush back(CreateSolidBrush(hovered ? BandColor : DeskLyricsKey));
    FillRect(hdc, &client, back);
  }
  SetBkMode(hdc, TRANSPARENT);
  if (hovered) PaintControls(hdc, layout);
  {
    ScopedFont font(DeskFont(layout.lineHeight, FW_BOLD));
    ScopedSelect selectFont(hdc, font);
    DrawOutlined(hdc, lines.line, layout.line, LineColor, layout.outline);
  }
  ScopedFont font(DeskFont(layout.belowHeight, FW_BOLD));
  ScopedSelect selectFont(hdc, font);
  // The smaller line gets half the outline, but never less than 1, which DrawOutlined needs to
  // finish.
  DrawOutlined(hdc, lines.below, layout.below, BelowColor, std::max(1, layout.outline / 2));
}

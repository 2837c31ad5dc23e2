/*
 * Lays out and paints the parts the playlist pages share: white face, title, and one or two pills
 * under it. Every position is computed from PlaylistPageMargin and scaled offsets, and
 * PlaylistPillAt tests the same edges that DrawPlaylistPills paints, so a change to one needs the
 * other. Callers paint the face first, since it covers the client area, and pass hasWhite to match
 * whether a white label was drawn.
 */
#include "ui/playlists/playlist_page_frame.h"

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF TitleColor = RGB(57, 57, 57);
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF PillOutline = RGB(217, 217, 217);
constexpr COLORREF PillInk = RGB(89, 89, 89);
constexpr UINT TextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

int PillWidth() { return ScaleInt(140); }
int WhitePillWidth() { return ScaleInt(130); }
int PillTop() { return PlaylistPageMargin() + ScaleInt(40); }

}  // namespace

int PlaylistPageMargin() { return ScaleInt(28); }
int PlaylistPillBottom() { return PlaylistPageMargin() + ScaleInt(74); }

// The device context should be in TRANSPARENT background mode beforehand, or GDI fills the cells
// behind the letters. The locals end in reverse order, so the selection ends before the font does.
void DrawPlaylistText(HDC hdc, const std::string& text, RECT box, COLORREF color, int height, int weight,
                      UINT flags) {
  ScopedFont font(CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, color);
  DrawTextA(hdc, text.c_str(), -1, &box, flags);
}

void PaintPlaylistFace(HDC hdc, const RECT& client) {
  PaintTools tools{hdc};
  UseNullPen(tools);
  UseBrush(tools, White);
  Rectangle(hdc, 0, 0, client.right + 1, client.bottom + 1);
}

void DrawPlaylistTitle(HDC hdc, const std::string& title, int pageWidth) {
  const int m = PlaylistPageMargin();
  // At scale 1 the margin is 28, so the box runs from y 20 to 44, just the 24 of the font height.
  RECT box = {m, m - ScaleInt(8), pageWidth - m, m + ScaleInt(16)};
  DrawPlaylistText(hdc, title, box, TitleColor, ScaleInt(24), 800, TextFlags | DT_END_ELLIPSIS);
}

void DrawPlaylistPills(HDC hdc, const char* red, bool playSign, const char* white) {
  const int m = PlaylistPageMargin(), top = PillTop(), bottom = PlaylistPillBottom();
  {
    PaintTools tools{hdc};
    UseNullPen(tools);
    UseBrush(tools, AccentRed);
    RoundRect(hdc, m, top, m + PillWidth(), bottom, ScaleInt(32), ScaleInt(32));
    if (playSign) {
      UseBrush(tools, White);
      // At scale 1 the pill is 34 high, so the tip at 17 lies on its middle line.
      const POINT triangle[3] = {{m + ScaleReal(22.0), top + ScaleReal(10.0)},
                                 {m + ScaleReal(22.0), top + ScaleReal(24.0)},
                                 {m + ScaleReal(32.0), top + ScaleReal(17.0)}};
      SetPolyFillMode(hdc, WINDING);
      Polygon(hdc, triangle, 3);
    }
  }
  // With the play sign the label's box starts 20 further right, which moves the centred text 10
  // right, clear of the triangle.
  const RECT label = {m + (playSign ? ScaleInt(20) : 0), top, m + PillWidth(), bottom};
  DrawPlaylistText(hdc, red, label, White, ScaleInt(20), 500, TextFlags | DT_CENTER);
  if (!white) return;
  const int left = m + PillWidth() + ScaleInt(10);
  {
    PaintTools tools{hdc};
    UsePen(tools, ScaleStroke(1.0), PillOutline);
    UseBrush(tools, White);
    RoundRect(hdc, left, top, left + WhitePillWidth(), bottom, ScaleInt(32), ScaleInt(32));
  }
  DrawPlaylistText(hdc, white, {left, top, left + WhitePillWidth(), bottom}, PillInk, ScaleInt(20), 500,
                   TextFlags | DT_CENTER);
}

PlaylistPill PlaylistPillAt(int x, int y, bool hasWhite) {
  // Points on an edge count as outside. At scale 1 the pills span y 68 to 102, red x 28 to 168 and
  // white 178 to 308, so x 172 falls in the gap and hits neither.
  if (y <= PillTop() || y >= PlaylistPillBottom()) return NoPlaylistPill;
  const int m = PlaylistPageMargin();
  if (x > m && x < m + PillWidth()) return RedPlaylistPill;
  const int left = m + PillWidth() + ScaleInt(10);
  if (hasWhite && x > left && x < left + WhitePillWidth()) return WhitePlaylistPill;
  return NoPlaylistPill;
}

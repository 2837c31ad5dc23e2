#include "ui/shell/download_glyph.h"

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/downloads.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF TrayGrey = RGB(179, 179, 179);
constexpr COLORREF DownloadedRed = AccentRed;

void Line(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

}  // namespace

void DrawDownloadGlyph(HDC hdc, int x, int top, bool downloaded) {
  ScopedPen pen(
      CreatePen(PS_SOLID, ScaleStroke(downloaded ? 2.0 : 1.0), downloaded ? DownloadedRed : TrayGrey));
  ScopedSelect selectPen(hdc, pen);
  auto at = [&](int dx, int dy) { return POINT{x + ScaleInt(dx), top + ScaleInt(dy)}; };
  if (downloaded) {
    const POINT a = at(2, 17), b = at(6, 21), c = at(14, 12);
    Line(hdc, a.x, a.y, b.x, b.y);
    Line(hdc, b.x, b.y, c.x, c.y);
    return;
  }
  MoveToEx(hdc, at(0, 18).x, at(0, 18).y, nullptr);
  LineTo(hdc, at(0, 23).x, at(0, 23).y);
  LineTo(hdc, at(15, 23).x, at(15, 23).y);
  LineTo(hdc, at(15, 18).x, at(15, 18).y);
  Line(hdc, at(7, 11).x, at(7, 11).y, at(7, 19).x, at(7, 19).y);
  LineTo(hdc, at(3, 16).x, at(3, 16).y);
  Line(hdc, at(7, 19).x, at(7, 19).y, at(11, 16).x, at(11, 16).y);
}

void DownloadFromRow(const Song& song) {
  if (DownloadedFile(song).empty()) QueueDownload(song);
}

const char16_t* DownloadGlyphTip(const Song& song) {
  return DownloadedFile(song).empty() ? u"下载" : u"已下载";
}

/*
 * Sorts a song into one of three marks by looking up its files, and draws the icon for a mark. The
 * click and the tooltip work the mark out afresh from the song, while DrawDownloadGlyph takes the
 * one its caller passes.
 */
#include "ui/shell/download_glyph.h"

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "player/downloads.h"
#include "ui/shell/theme.h"

namespace {

constexpr COLORREF TrayGrey = RGB(179, 179, 179);
constexpr COLORREF DownloadedRed = AccentRed;
constexpr COLORREF LocalBlue = RGB(96, 140, 190);

void Line(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

}  // namespace

DownloadMark DownloadMarkOf(const Song& song) {
  // The local file is asked first, so a song that has both a local and a downloaded file counts as
  // Local and shows the drive.
  if (!SongLocalFile(song).empty()) return DownloadMark::Local;
  return DownloadedFile(song).empty() ? DownloadMark::ToDownload : DownloadMark::Downloaded;
}

void DrawDownloadGlyph(HDC hdc, int x, int top, DownloadMark mark) {
  const bool downloaded = mark == DownloadMark::Downloaded;
  const COLORREF color = downloaded ? DownloadedRed : mark == DownloadMark::Local ? LocalBlue : TrayGrey;
  ScopedPen pen(CreatePen(PS_SOLID, ScaleStroke(mark == DownloadMark::ToDownload ? 1.0 : 2.0), color));
  ScopedSelect selectPen(hdc, pen);
  // Scales only the offset; `x` and `top` are already in device pixels.
  auto at = [&](int dx, int dy) { return POINT{x + ScaleInt(dx), top + ScaleInt(dy)}; };
  if (mark == DownloadMark::Local) {  // a drive with its light
    const POINT corners[] = {at(1, 14), at(14, 14), at(14, 22), at(1, 22), at(1, 14)};
    MoveToEx(hdc, corners[0].x, corners[0].y, nullptr);
    // The first LineTo goes to the corner the pen is already on and draws nothing; the fifth
    // corner repeats the first and closes the box.
    for (const POINT& corner : corners) LineTo(hdc, corner.x, corner.y);
    Line(hdc, at(9, 18).x, at(9, 18).y, at(12, 18).x, at(12, 18).y);
    return;
  }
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
  // Goes on from the arrow's tip at (7, 19), where Line left the pen. The next call must move back
  // to the tip for the right barb, so these lines cannot be reordered.
  LineTo(hdc, at(3, 16).x, at(3, 16).y);
  Line(hdc, at(7, 19).x, at(7, 19).y, at(11, 16).x, at(11, 16).y);
}

void DownloadFromRow(const Song& song) {
  if (DownloadMarkOf(song) == DownloadMark::ToDownload) QueueDownload(song);
}

const char16_t* DownloadGlyphTip(const Song& song) {
  switch (DownloadMarkOf(song)) {
    case DownloadMark::Local:
      return u"本地歌曲";
    case DownloadMark::Downloaded:
      return u"已下载";
    case DownloadMark::ToDownload:
      break;
  }
  return u"下载";
}

// The entries this version does not offer: the entry's name and one line saying so.
#include <string>

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/mymusic/my_music_pages.h"
#include "ui/mymusic/page_frame.h"
#include "ui/shell/theme.h"

namespace {

constexpr char NotOfferedLine[] = "此版本暂不提供这项功能。";
constexpr COLORREF LineColor = RGB(145, 145, 146);
// Shared by the whole file: `SetNotOfferedEntry` stores it and the next paint reads it. Until the
// first call it is empty, and the title is drawn blank.
std::string EntryName;

void PaintNotOffered(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintPageFace(hdc, client);
  SetBkMode(hdc, TRANSPARENT);
  DrawPageTitle(hdc, EntryName, client.right);
  ScopedFont font(CreateFontA(ScaleInt(18), 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  // Declared after `font`, so it is destroyed first: a GDI font should be out of the device
  // context before it is deleted.
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, LineColor);
  // The line box starts 68 units down, below the title box, which ends at 28 + 16 = 44.
  RECT line = {ScaleInt(28), ScaleInt(68), client.right - ScaleInt(28), ScaleInt(102)};
  DrawTextA(hdc, NotOfferedLine, -1, &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

}  // namespace

void SetNotOfferedEntry(HWND page, const std::string& name) {
  // The name is stored before the page is invalidated, so the repaint draws the new one.
  EntryName = name;
  InvalidateRect(page, nullptr, TRUE);
}

LRESULT CALLBACK NotOfferedPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintNotOffered(hwnd);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

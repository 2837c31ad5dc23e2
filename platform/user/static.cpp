// The STATIC control: its text on the colours its parent gives with
// WM_CTLCOLORSTATIC; transparent to the mouse unless SS_NOTIFY.
#include <map>

#include "platform/gdi/gdi.h"
#include "platform/user/classes.h"
#include "platform/user/user.h"

namespace user {
namespace {

// Paints a label and answers the messages that set its text and font. StaticProc gets the
// messages; WM_SETFONT stores the font per window in StaticFonts, PaintStatic selects it while
// drawing, and WM_NCDESTROY drops the entry. The map holds the handles only, and no font is
// deleted here.
std::map<HWND, HFONT>& StaticFonts() {
  static std::map<HWND, HFONT> fonts;
  return fonts;
}

void PaintStatic(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  // Asked before any drawing, since the parent may set the DC's colours as well as return a brush;
  // with no brush the background is left as it is.
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
      GetParent(hwnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  RECT client;
  GetClientRect(hwnd, &client);
  if (brush) FillRect(hdc, &client, brush);
  // Longer text is cut to 1023 characters.
  char text[1024];
  int length = GetWindowTextA(hwnd, text, sizeof text);
  HGDIOBJ previousFont = nullptr;
  auto font = StaticFonts().find(hwnd);
  if (font != StaticFonts().end() && font->second) previousFont = SelectObject(hdc, font->second);
  SetBkMode(hdc, TRANSPARENT);
  DrawTextA(hdc, text, length, &client, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  if (previousFont) SelectObject(hdc, previousFont);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      return (GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_PAINT:
      PaintStatic(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // PaintStatic fills the background itself.
      return 1;
    case WM_SETTEXT: {
      LRESULT result = DefWindowProcA(hwnd, msg, wParam, lParam);
      // Comes after DefWindowProcA, so the repaint reads the new text.
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_SETFONT:
      StaticFonts()[hwnd] = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: {
      auto font = StaticFonts().find(hwnd);
      return font == StaticFonts().end() ? 0 : reinterpret_cast<LRESULT>(font->second);
    }
    case WM_NCDESTROY:
      StaticFonts().erase(hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace user

#include "ui/menu/left_menu.h"

#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "ui/shell/theme.h"

static constexpr COLORREF BorderColor = RGB(224, 224, 224);
static constexpr COLORREF TitleColor = RGB(153, 153, 153);
static constexpr int TitleFontHeight = 17;
static constexpr int TitleFontWeight = 500;
static constexpr double TitleLeft = 8;
static const char TitleText[] = "我的音乐";

// The 1-pixel line along the right edge, from top to bottom of the client area.
static void PaintRightBorder(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  ScopedPen pen(CreatePen(PS_SOLID, 1, BorderColor));
  ScopedSelect selectPen(hdc, pen);
  MoveToEx(hdc, client.right - 1, 0, nullptr);
  LineTo(hdc, client.right - 1, client.bottom);
}

static void PaintNothing(HWND hwnd) { ScopedPaint paint(hwnd); }

static void PaintMyMusicTitle(HWND hwnd) {
  ScopedFont font(CreateFontA(ScaleInt(TitleFontHeight), 0, 0, 0, TitleFontWeight, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, 0, 0, 0, 0, UiFontFace));
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, TitleColor);
  SetBkMode(hdc, TRANSPARENT);
  RECT text;
  GetClientRect(hwnd, &text);
  text.left = ScaleReal(TitleLeft);
  DrawTextA(hdc, TitleText, -1, &text, DT_SINGLELINE | DT_VCENTER);
}

using MenuPainter = void (*)(HWND);
static const MenuPainter MenuPainters[] = {PaintRightBorder, PaintNothing, PaintMyMusicTitle};

void InstallLeftMenuProc(HWND hwnd, LeftMenuPart part) {
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(part));
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LeftMenuProc));
}

// The menu, its groups and the title differ only in what they paint, chosen by the
// window's part (the "Lmenu" class leaves it 0: the menu itself).
LRESULT CALLBACK LeftMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      MenuPainters[GetWindowLongPtrA(hwnd, GWLP_USERDATA)](hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

/*
 * Answers WM_PAINT for the logo window and leaves the other messages to the default procedure. A
 * paint draws the emblem first, then the app title in the room beside it, both on the one DC that
 * BeginPaint hands out. Coordinates are 96-DPI values scaled as they are drawn, so the shapes
 * follow the display scale without any stored state.
 */
#include <iterator>
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/app_identity.h"
#include "ui/shell/header.h"
#include "ui/shell/theme.h"

static constexpr COLORREF LogoStrokeColor = AccentRed;
static constexpr COLORREF LogoTextColor = RGB(255, 255, 255);
static constexpr int LogoFontWeight = 900;
static const char LogoFontFace[] = "YouYuan";

// The emblem's single open stroke, in 96-DPI pixels.
static constexpr struct {
  double x, y;
} EmblemStroke[] = {
    {22.6, 8.7},  {20.5, 8.1},  {18.7, 9.6},  {20.3, 16.1}, {18.2, 18.5},
    {15.6, 16.0}, {17.4, 12.9}, {21.3, 12.6}, {24.4, 16.6}, {23.5, 20.5},
    {18.9, 23.4}, {13.8, 21.9}, {11.0, 17.2}, {12.4, 12.2}, {16.0, 9.5},
};

// A white disc without outline, and the stroke over it.
static void DrawEmblem(HDC hdc) {
  {
    // Ellipse outlines with the selected pen, so a null pen leaves the disc bare. The inner block
    // ends these selections before the stroke's pen is chosen.
    ScopedPen nullPen(CreatePen(PS_NULL, 0, 0));
    ScopedSelect selectPen(hdc, nullPen);
    ScopedSelect selectBrush(hdc, GetStockObject(WHITE_BRUSH));
    Ellipse(hdc, ScaleReal(5), ScaleReal(3), ScaleReal(31), ScaleReal(29));
  }
  ScopedPen strokePen(CreatePen(PS_SOLID, ScaleInt(2), LogoStrokeColor));
  ScopedSelect selectPen(hdc, strokePen);
  MoveToEx(hdc, ScaleReal(EmblemStroke[0].x), ScaleReal(EmblemStroke[0].y), nullptr);
  // Starts at 1 because MoveToEx already stands on point 0: 15 points give 14 joined segments.
  for (size_t i = 1; i < std::size(EmblemStroke); ++i)
    LineTo(hdc, ScaleReal(EmblemStroke[i].x), ScaleReal(EmblemStroke[i].y));
}

static void DrawProductName(HWND hwnd, HDC hdc) {
  ScopedFont font(CreateFontA(ScaleReal(18), ScaleReal(9.2), 0, 0, LogoFontWeight, 0, 0, 0, DEFAULT_CHARSET,
                              0, 0, 0, 0, LogoFontFace));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, LogoTextColor);
  SetBkMode(hdc, TRANSPARENT);
  RECT textRect;
  GetClientRect(hwnd, &textRect);
  // The title is centred in what remains right of 28, not in the whole window; the disc reaches to
  // 31.
  textRect.left = ScaleReal(28);
  DrawTextA(hdc, AppTitle, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

static void PaintLogo(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  DrawEmblem(hdc);
  DrawProductName(hwnd, hdc);
  // EndPaint closes what BeginPaint opened.
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK LogoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PaintLogo(hwnd);
  return 0;
}

// Draws a text the way a test expects it to look, in a window of its own, so a
// test can compare the player's pixels with it: same font, colours and flags.
#pragma once
#include <string>

#include "platform/testing.h"
#include "platform/win32.h"

namespace test_fixture {

struct TextLook {
  std::string text;  // ANSI
  int fontHeight;
  int fontWeight;
  COLORREF textColor;
  COLORREF background;
  RECT rect;         // where the text is drawn, in the window being compared
  UINT flags;
};

inline TextLook ReferenceLook;

inline LRESULT CALLBACK ReferenceTextProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  const TextLook& look = ReferenceLook;
  HBRUSH background = CreateSolidBrush(look.background);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, background);
  DeleteObject(background);
  HFONT font = CreateFontA(look.fontHeight, 0, 0, 0, look.fontWeight, 0, 0, 0, DEFAULT_CHARSET, 0,
                           0, 0, 0, "Microsoft YaHei");
  HGDIOBJ previous = SelectObject(hdc, font);
  SetTextColor(hdc, look.textColor);
  SetBkColor(hdc, look.background);
  RECT rect = look.rect;
  DrawTextA(hdc, look.text.c_str(), static_cast<int>(look.text.size()), &rect, look.flags);
  SelectObject(hdc, previous);
  DeleteObject(font);
  EndPaint(hwnd, &ps);
  return 0;
}

// Paints `look` into a window below the player (out of the mouse's way) and counts the
// pixels of look.rect that differ from `hwnd`'s.
inline int PixelsDifferingFrom(HWND hwnd, const TextLook& look) {
  static HWND reference = [] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ReferenceTextProc;
    wc.lpszClassName = "TestReferenceText";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "TestReferenceText", "reference", WS_POPUP | WS_VISIBLE, 0, 960, 1200,
                           110, nullptr, nullptr, nullptr, nullptr);
  }();
  ReferenceLook = look;
  InvalidateRect(reference, nullptr, TRUE);
  platform_testing::PumpMessages();
  int differing = 0;
  for (int y = look.rect.top; y < look.rect.bottom; ++y) {
    for (int x = look.rect.left; x < look.rect.right; ++x) {
      if (platform_testing::WindowPixel(hwnd, x, y) != platform_testing::WindowPixel(reference, x, y)) {
        ++differing;
      }
    }
  }
  return differing;
}

}  // namespace test_fixture

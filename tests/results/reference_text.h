// Draws a text the way a test expects it to look, in a window of its own, so a
// test can compare the player's pixels with it: same font, colours and flags.
#pragma once
#include <string>

#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace test_fixture {

struct TextLook {
  std::string text;  // ANSI
  int fontHeight;
  int fontWeight;
  COLORREF textColor;
  COLORREF background;
  RECT rect;  // where the text is drawn, in the window being compared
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
  HFONT font = CreateFontA(look.fontHeight, 0, 0, 0, look.fontWeight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           "Microsoft YaHei");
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

// Paints `look` into a window of its own and counts the pixels that differ
// from `hwnd`'s, over look.rect less `shortBy` lines at its bottom. The window is shown only while it is
// compared, so it never stands in the mouse's way.
inline int PixelsDifferingFrom(HWND hwnd, const TextLook& look, int shortBy = 0) {
  static HWND reference = [] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ReferenceTextProc;
    wc.lpszClassName = "TestReferenceText";
    RegisterClassExA(&wc);
    return CreateWindowExA(0, "TestReferenceText", "reference", WS_POPUP, 0, 0, 1200, 300, nullptr, nullptr,
                           nullptr, nullptr);
  }();
  ReferenceLook = look;
  ShowWindow(reference, SW_SHOWNOACTIVATE);
  InvalidateRect(reference, nullptr, TRUE);
  platform_testing::PumpMessages();
  int differing = 0;
  for (int y = look.rect.top; y < look.rect.bottom - shortBy; ++y) {
    for (int x = look.rect.left; x < look.rect.right; ++x) {
      if (platform_testing::WindowPixel(hwnd, x, y) != platform_testing::WindowPixel(reference, x, y)) {
        ++differing;
      }
    }
  }
  ShowWindow(reference, SW_HIDE);
  platform_testing::PumpMessages();
  return differing;
}

}  // namespace test_fixture

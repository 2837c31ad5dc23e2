// A host window standing in for the main window, with the left menu built
// into it at a chosen DPI, on the headless backend.
#pragma once
#include <gtest/gtest.h>

#include "base/display_scale.h"
#include "app/window_classes.h"
#include "base/window_table.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "ui/menu/left_menu.h"
#include "ui/menu/menu_tables.h"

namespace menu_test {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Highlight = RGB(246, 246, 247);
constexpr COLORREF BorderGrey = RGB(224, 224, 224);

HWND CreateHost(int dpi);  // a visible popup at (0, 0), 1022 x 670 scaled
void ResetMenuTables();
RECT RectIn(HWND hwnd, HWND reference);  // the window rectangle in the reference window's client coordinates
POINT ScreenPointOf(HWND hwnd, int x, int y);  // client point to screen
bool IsInk(COLORREF color);                    // a dark pixel of a label or icon
// Bounding box of ink in a window's client area; empty when there is none.
RECT InkBox(HWND hwnd, const RECT& area);

class MenuTest : public ::testing::Test {
 protected:
  void BuildAt(int dpi);
  void TearDown() override;
  void MoveMouseAway();
  void Click(HWND button);
  void Hover(HWND button, int x = 3, int y = 3);

  HWND host = nullptr;
  HWND menu = nullptr;
};

}  // namespace menu_test

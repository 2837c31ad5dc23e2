// The gear left of the mini-mode button: opens the settings page. Drawn and
// lit as the caption buttons are, with their delayed tooltip.
#include <cmath>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/header.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr COLORREF GlyphColor = RGB(251, 217, 217);
constexpr COLORREF GlyphHoverColor = RGB(255, 255, 255);
constexpr int Teeth = 8;
// Written only by Lit, which also asks for the repaint, and read by Paint.
int GearHovered = 0;

// Eight teeth around a hub, in 96-DPI pixels about the button's glyph centre.
void DrawGear(HDC hdc) {
  constexpr double Cx = 16.0, Cy = 16.3, Outer = 8.4, Inner = 6.2, Hub = 2.8;
  constexpr double Pi = 3.14159265358979;
  // Four corners for each tooth and one more point to close the ring: 8 * 4 + 1 = 33.
  POINT ring[Teeth * 4 + 1];
  for (int t = 0; t < Teeth; ++t) {
    const double a = t * 2 * Pi / Teeth;
    // Each tooth is wider at its root than at its top. For t = 1 the centre angle is 0.785, so the
    // root runs from 0.485 to 1.085; the next root starts at 1.271, and Polyline draws the valley
    // between them.
    const double corners[4][2] = {{Inner, a - 0.30}, {Outer, a - 0.17}, {Outer, a + 0.17}, {Inner, a + 0.30}};
    for (int k = 0; k < 4; ++k) {
      ring[t * 4 + k] = {ScaleReal(Cx + corners[k][0] * std::cos(corners[k][1])),
                         ScaleReal(Cy + corners[k][0] * std::sin(corners[k][1]))};
    }
  }
  ring[Teeth * 4] = ring[0];
  Polyline(hdc, ring, Teeth * 4 + 1);
  // Without the hollow brush, Ellipse would fill the hub with whatever brush the device context
  // holds.
  ScopedSelect hollow(hdc, GetStockObject(NULL_BRUSH));
  // Ellipse leaves out the right and bottom edge of its box, hence the added pixel.
  Ellipse(hdc, ScaleReal(Cx - Hub), ScaleReal(Cy - Hub), ScaleReal(Cx + Hub) + 1, ScaleReal(Cy + Hub) + 1);
}

void Paint(HWND hwnd) {
  ScopedPaint paint(hwnd);
  ScopedPen pen(CreatePen(PS_SOLID, ScaleStroke(1.0), GearHovered ? GlyphHoverColor : GlyphColor));
  ScopedSelect selectPen(paint.hdc, pen);
  DrawGear(paint.hdc);
}

void Lit(HWND hwnd, int hovered) {
  GearHovered = hovered;
  InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

LRESULT CALLBACK GearButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      // Passed up through the group to the header, which starts the window's move; HTCLIENT keeps
      // the click for the gear.
      SendMessageA(GetParent(hwnd), WM_NCHITTEST, wParam, lParam);
      return HTCLIENT;
    case WM_MOUSEMOVE: {
      // The request must be renewed on mouse moves, as Windows ends it after reporting.
      TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, hwnd, 10};
      TrackMouseEvent(&track);
      return 0;
    }
    case WM_MOUSEHOVER:
      StartTooltipDelay(hwnd);
      Lit(hwnd, 1);
      return 0;
    case WM_MOUSELEAVE:
      EndTooltipDelay(hwnd);
      TooltipHide();
      Lit(hwnd, 0);
      return 0;
    case WM_TIMER:
      if (wParam != TooltipTimer) return 0;
      // The mouse may have gone elsewhere during the delay, so the window under it is checked. The
      // timer is ended either way, which makes it a single shot.
      if (POINT cursor; GetCursorPos(&cursor) && WindowFromPoint(cursor) == hwnd)
        ShowTooltipAtCursor(u"设置");
      EndTooltipDelay(hwnd);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorA(nullptr, IDC_HAND));
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      // The timer and the tooltip go before the page is shown, so no tip for the gear comes up
      // over it.
      EndTooltipDelay(hwnd);
      HideTooltipIfVisible();
      SendMessageA(LookupWindow(MainWindowId), WM_SHOW_PAGE, SettingsPage, 0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

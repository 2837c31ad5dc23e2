/*
 * Runs the caption buttons over one shared message handler. A mouse move arms hover tracking, the
 * hover message lights the glyph and starts the tooltip delay, the timer shows the tooltip, and
 * the leave message undoes it all. Each button is a CaptionButton record of its lit flag, glyph
 * and tip; its own window procedure adds the press and hands the rest to CaptionButtonCommon.
 * Whether the main window is maximised is asked of Windows at each use, so glyph, tip and click
 * follow its present state.
 */
#include "ui/shell/caption_buttons.h"
#include <string>
#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

static constexpr COLORREF GlyphColor = RGB(251, 217, 217);
static constexpr COLORREF GlyphHoverColor = RGB(255, 255, 255);
// Milliseconds of rest before WM_MOUSEHOVER comes; the tooltip's own delay starts only after that.
static constexpr DWORD HoverTime = 10;

// StartHover sets these flags and EndHover clears them through CaptionButton::hovered; PaintGlyph
// picks the pen colour from them.
int CloseButtonHovered = 0;
int MaximizeButtonHovered = 0;
int MinimizeButtonHovered = 0;
int MiniModeButtonHovered = 0;

// A glyph point in 96-DPI pixels. ScaleReal of a whole value equals its ScaleInt.
struct GlyphPoint {
  double x, y;
};

// Joins the points in order. The list needs at least one point, because the first is read before
// the loop; a closed outline repeats its first point at the end.
static void DrawChain(HDC hdc, std::initializer_list<GlyphPoint> points) {
  const GlyphPoint* p = points.begin();
  MoveToEx(hdc, ScaleReal(p->x), ScaleReal(p->y), nullptr);
  for (++p; p != points.end(); ++p) LineTo(hdc, ScaleReal(p->x), ScaleReal(p->y));
}

static bool MainWindowMaximized() { return IsZoomed(LookupWindow(MainWindowId)) != 0; }

static void DrawCloseGlyph(HDC hdc) {
  DrawChain(hdc, {{10.66666, 10}, {22, 22}});
  DrawChain(hdc, {{22, 10}, {10.66666, 22}});
}

static void DrawMaximizeGlyph(HDC hdc) {
  if (!MainWindowMaximized()) {
    DrawChain(hdc, {{10, 10}, {22.666666, 10}, {22.666666, 23.333333}, {10, 23.333333}, {10, 10}});
    return;
  }
  // The front box is closed; the second chain draws only the top, the cut corner and the right
  // edge of the box behind it, and stops at 18.67, above the front box's bottom at 22.67.
  DrawChain(hdc, {{10, 12.666666}, {22, 12.666666}, {22, 22.666666}, {10, 22.666666}, {10, 12.666666}});
  DrawChain(hdc, {{14.666666, 10.666666}, {22, 10.666666}, {24, 12.666666}, {24, 18.666666}});
}

static void DrawMinimizeGlyph(HDC hdc) { DrawChain(hdc, {{10, 18}, {22.666666, 18}}); }

static void DrawMiniModeGlyph(HDC hdc) {
  DrawChain(hdc, {{8.666666, 14.666666}, {8.666666, 10}, {22.666666, 10}, {22.666666, 22}, {18.666666, 22}});
  DrawChain(hdc, {{8.666666, 18}, {15.333333, 18}, {15.333333, 22}, {8.666666, 22}, {8.666666, 18}});
}

static void PaintGlyph(HWND hwnd, int hovered, void (*drawGlyph)(HDC)) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  ScopedPen pen(CreatePen(PS_SOLID, ScaleStroke(1.0), hovered ? GlyphHoverColor : GlyphColor));
  // Declared after the pen and the paint so that its destructor runs first: a pen must be out of
  // the device context before it is deleted.
  ScopedSelect selectPen(hdc, pen);
  drawGlyph(hdc);
}

// Windows drops a hover request once it has reported, so every mouse move asks again. Moving on
// within the button therefore brings further WM_MOUSEHOVER messages.
static void TrackHoverAndLeave(HWND hwnd) {
  TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, hwnd, HoverTime};
  TrackMouseEvent(&track);
}

static void StartHover(HWND hwnd, int* hovered) {
  // A repeated hover sets the same timer again, so the 500 ms count from the last one.
  StartTooltipDelay(hwnd);
  *hovered = 1;
  // No erase is asked for: the same lines are drawn again over the old ones in the other colour.
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The timer is stopped as well as the tooltip hidden; otherwise a delay still running would fire
// after the mouse has left.
static void EndHover(HWND hwnd, int* hovered) {
  *hovered = 0;
  EndTooltipDelay(hwnd);
  TooltipHide();
  InvalidateRect(hwnd, nullptr, FALSE);
}

// One shot: the tooltip shows only if the mouse still rests on this button.
static void ShowTooltipIfStillOver(HWND hwnd, const std::u16string& text) {
  POINT cursor;
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) == hwnd) ShowTooltipAtCursor(text);
  EndTooltipDelay(hwnd);
}

// A press takes the tooltip away before the button acts: a minimised or
// maximised window must not bring back a tooltip of where the button was.
static void Pressed(HWND hwnd) {
  EndTooltipDelay(hwnd);
  HideTooltipIfVisible();
}

// What every caption button does alike; `handled` is false for what the button decides itself.
struct CaptionButton {
  int* hovered;
  void (*drawGlyph)(HDC);
  // A function rather than a string, because the maximise button's tip depends on the window's
  // state when the tooltip shows.
  std::u16string (*tooltipText)();
};

// What is not handled here goes to DefWindowProcA, not to the STATIC class the buttons are made
// from. So WM_NCHITTEST yields HTCLIENT, where a plain STATIC would let the mouse through to its
// parent.
static LRESULT CaptionButtonCommon(const CaptionButton& button, HWND hwnd, UINT msg, WPARAM wParam,
                                   LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      TrackHoverAndLeave(hwnd);
      return 0;
    case WM_MOUSEHOVER:
      StartHover(hwnd, button.hovered);
      return 0;
    case WM_MOUSELEAVE:
      EndHover(hwnd, button.hovered);
      return 0;
    case WM_TIMER:
      if (wParam == TooltipTimer) ShowTooltipIfStillOver(hwnd, button.tooltipText());
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorA(nullptr, IDC_HAND));
      return 0;
    case WM_PAINT:
      PaintGlyph(hwnd, *button.hovered, button.drawGlyph);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

static std::u16string CloseTip() { return u"关闭"; }
static std::u16string MaximizeTip() { return MainWindowMaximized() ? u"向下还原" : u"最大化"; }
static std::u16string MinimizeTip() { return u"最小化"; }
static std::u16string MiniModeTip() { return u"mini模式(Ctrl+M)"; }

static const CaptionButton CloseButton = {&CloseButtonHovered, DrawCloseGlyph, CloseTip};
static const CaptionButton MaximizeButton = {&MaximizeButtonHovered, DrawMaximizeGlyph, MaximizeTip};
static const CaptionButton MinimizeButton = {&MinimizeButtonHovered, DrawMinimizeGlyph, MinimizeTip};
static const CaptionButton MiniModeButton = {&MiniModeButtonHovered, DrawMiniModeGlyph, MiniModeTip};

// Its hit tests drag the window like the header's, through the group.
LRESULT CALLBACK CloseButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      // Only the side effect is wanted, so the parent's answer is dropped. HTCLIENT keeps the
      // press coming here as WM_LBUTTONDOWN.
      SendMessageA(GetParent(hwnd), WM_NCHITTEST, wParam, lParam);
      return HTCLIENT;
    case WM_LBUTTONDOWN:
      Pressed(hwnd);
      SendMessageA(LookupWindow(MainWindowId), WM_END_PROGRAM, 0, 0);
      return 0;
    default:
      return CaptionButtonCommon(CloseButton, hwnd, msg, wParam, lParam);
  }
}

void ToggleMainWindowMaximized() {
  // The state is read before ShowWindow changes it, so it chooses the opposite one.
  ShowWindow(LookupWindow(MainWindowId), MainWindowMaximized() ? SW_RESTORE : SW_MAXIMIZE);
  HWND group = LookupWindow(ButtonGroupId);
  if (group) InvalidateRect(group, nullptr, FALSE);
}

LRESULT CALLBACK MaximizeButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_LBUTTONDOWN) return CaptionButtonCommon(MaximizeButton, hwnd, msg, wParam, lParam);
  Pressed(hwnd);
  ToggleMainWindowMaximized();
  // Comes after the toggle: the repaint asks for the state again and draws the other glyph.
  InvalidateRect(hwnd, nullptr, FALSE);
  return 0;
}

LRESULT CALLBACK MinimizeButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_LBUTTONDOWN) return CaptionButtonCommon(MinimizeButton, hwnd, msg, wParam, lParam);
  Pressed(hwnd);
  ShowWindow(LookupWindow(MainWindowId), SW_MINIMIZE);
  return 0;
}

// The main window gives its place to the mini player; the button is seen unlit when it comes back.
LRESULT CALLBACK MiniModeButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_LBUTTONDOWN) return CaptionButtonCommon(MiniModeButton, hwnd, msg, wParam, lParam);
  Pressed(hwnd);
  // Cleared by hand and before the message is sent, so the unlit state does not depend on a
  // WM_MOUSELEAVE arriving.
  MiniModeButtonHovered = 0;
  InvalidateRect(hwnd, nullptr, FALSE);
  SendMessageA(LookupWindow(MainWindowId), WM_TOGGLE_MINI_MODE, 0, 0);
  return 0;
}

/*
 * Keeps a single popup window that is created once, then moved, resized and given new text for
 * each show. TooltipShow leaves the text in TooltipText for WM_PAINT to draw, and the window under
 * the pointer in ShownOver for a timer to compare against. The timer hides the tooltip once the
 * pointer has moved to another window. CreateTooltipWindow must run first, because showing and
 * hiding find the window through the window table.
 */
#include "ui/shell/tooltip.h"
#include "base/display_scale.h"
#include "base/scoped_gdi.h"
#include "base/app_identity.h"
#include "base/window_table.h"
#include "ui/shell/window_ids.h"

static constexpr COLORREF TooltipInkColor = RGB(77, 62, 64);
static constexpr COLORREF TooltipFieldColor = RGB(255, 255, 255);
static const char TooltipFontFace[] = "Arial";

// Width per character class, in 96-DPI pixels; the font is not measured.
static constexpr double OtherCharWidth = 12;
static constexpr double DigitWidth = 4;
static constexpr double UpperCaseWidth = 5;
static constexpr double LowerCaseWidth = 4;
static constexpr double PaddingWidth = 5.333333;
static constexpr double TooltipHeight = 18.666666;
static constexpr double CursorOffsetX = 11;
static constexpr double CursorOffsetY = 16.666666;

std::u16string TooltipText = u"初次显示的文字";

// The window the pointer was over when the tooltip showed. Not every window
// says when the pointer leaves it, so while shown the tooltip looks, as the
// common tooltip control does, and goes once the pointer is over another.
static HWND ShownOver = nullptr;
static constexpr UINT_PTR LeaveCheckTimer = 1;
static constexpr UINT LeaveCheckMs = 100;

static HWND WindowUnderCursor() {
  POINT cursor;
  GetCursorPos(&cursor);
  return WindowFromPoint(cursor);
}

// A tooltip that is no longer visible only has its timer stopped. While ShownOver holds the mouse
// capture, as during a drag, the tooltip stays even if the pointer is over another window. The
// null test matters because GetCapture returns null when nothing is captured, which would
// otherwise match a null ShownOver.
static void CheckPointerStillOver(HWND tooltip) {
  const HWND under = WindowUnderCursor();
  if (!IsWindowVisible(tooltip)) {
    KillTimer(tooltip, LeaveCheckTimer);
  } else if (under != ShownOver && !(ShownOver && GetCapture() == ShownOver)) {
    TooltipHide();
  }
}

// The main window must already be in the table, as it is looked up here to be the owner. The popup
// starts hidden with no size; TooltipShow gives it both place and size.
void CreateTooltipWindow(HINSTANCE instance) {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(WNDCLASSEXA);
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_PARENTDC;
  wc.lpfnWndProc = TooltipProc;
  wc.hInstance = instance;
  wc.hbrBackground = CreateSolidBrush(TooltipFieldColor);
  wc.lpszClassName = "tooltip";
  RegisterClassChecked(wc);
  HWND tooltip = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "tooltip", nullptr, WS_POPUP, 0, 0, 0, 0,
                                 LookupWindow(MainWindowId), nullptr, instance, nullptr);
  WindowTable[TooltipId] = tooltip;
}

// Spaces and punctuation count as others, at the full 12. At 96 DPI "Song 12" comes to 5 + 12 + 12
// + 8 plus 5.33 of padding, cut to 42 pixels.
static int TooltipWidth(const std::u16string& text) {
  int lower = 0, upper = 0, digits = 0, others = 0;
  for (char16_t unit : text) {
    if (unit >= u'a' && unit <= u'z')
      ++lower;
    else if (unit >= u'A' && unit <= u'Z')
      ++upper;
    else if (unit >= u'0' && unit <= u'9')
      ++digits;
    else
      ++others;
  }
  return others * ScaleReal(OtherCharWidth) + digits * ScaleReal(DigitWidth) +
         upper * ScaleReal(UpperCaseWidth) + lower * ScaleReal(LowerCaseWidth) + ScaleReal(PaddingWidth);
}

// Not kept on screen: near the right edge the tooltip extends past it.
void TooltipShow(std::u16string text, int x, int y) {
  HWND tooltip = LookupWindow(TooltipId);
  // The width is measured here, before the text is moved away below.
  SetWindowPos(tooltip, nullptr, x + ScaleReal(CursorOffsetX), y + ScaleReal(CursorOffsetY),
               TooltipWidth(text), ScaleReal(TooltipHeight), SWP_NOOWNERZORDER);
  TooltipText = std::move(text);
  ShownOver = WindowUnderCursor();
  // Setting a timer with the same id replaces the running one, so repeated shows restart the wait
  // and do not pile up timers.
  SetTimer(tooltip, LeaveCheckTimer, LeaveCheckMs, nullptr);
  // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
  if (!IsWindowVisible(tooltip)) ShowWindow(tooltip, SW_SHOWNA);
  // Needed when the tooltip is already visible and only its text changes. No erase is asked for,
  // since the rectangle in PaintTooltip covers the whole client area.
  InvalidateRect(tooltip, nullptr, FALSE);
}

void TooltipHide() {
  HWND tooltip = LookupWindow(TooltipId);
  KillTimer(tooltip, LeaveCheckTimer);
  SetWindowPos(tooltip, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);
}

static void PaintTooltip(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  ScopedPen pen(CreatePen(PS_SOLID, 1, TooltipInkColor));
  ScopedSelect selectPen(hdc, pen);
  // Draws the frame with the selected pen and fills the inside with the DC's default white brush,
  // which also wipes the previous text.
  Rectangle(hdc, 0, 0, client.right, client.bottom);
  ScopedFont font(CreateFontA(ScaleReal(13.333333), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                              TooltipFontFace));
  ScopedSelect selectFont(hdc, font);
  SetTextColor(hdc, TooltipInkColor);
  DrawTextW(hdc, TooltipText.c_str(), -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) PaintTooltip(hwnd);
  if (msg == WM_TIMER && wParam == LeaveCheckTimer) {
    CheckPointerStillOver(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

/*
 * Runs a panel of three icons: it paints them, tracks which one the pointer is over and acts on
 * presses. Mouse moves are tested against each icon's zone, and only a change of state calls
 * EnterIcon or LeaveIcon, which drive the cursor, the tooltip delay and, for the speaker, the
 * volume panel. The hover flags and index are shared with the tooltip timer, which fires later and
 * reads them to decide what to show. Painting reads the mute state afresh each time.
 */
#include "ui/footer/play_settings.h"

#include <string>
#include "base/app_messages.h"
#include "base/cursor_signal.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "ui/footer/footer.h"
#include "base/scoped_gdi.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/window_ids.h"

// 1 while icon i counts as hovered. Moves compare it with the pointer's zone, so entering and
// leaving each run once, not at every move.
int32_t SettingsHover[3] = {0, 0, 0};
// The icon the tooltip timer will describe, or -1 for none; the timer checks this before using it
// as an index.
int32_t SettingsHoverIndex = -1;

namespace {

constexpr int PanelWidth = 250;
constexpr int IconCell = 39;
constexpr int IconInset = 8;
constexpr int ZoneInset = 2;
constexpr int SpeakerZoneRise = 10;

constexpr COLORREF SettingsBackground = RGB(255, 255, 255);
constexpr COLORREF LightIconInk = RGB(71, 71, 71);
constexpr COLORREF DarkIconInk = RGB(51, 51, 51);

// Icons are counted from the panel's right edge. Unscaled, icon 0 spans 250 - 39 + 8 = 219 to 250
// - 8 = 242, and icon 2 spans 141 to 164.
int IconLeft(int i) { return ScaleInt(PanelWidth) - (i + 1) * ScaleInt(IconCell) + ScaleInt(IconInset); }
int IconRight(int i) { return ScaleInt(PanelWidth) - i * ScaleInt(IconCell) - ScaleInt(IconInset); }

bool InIconZone(int i, int x, int y) {
  // The speaker's zone reaches higher, toward the volume panel above it. Unscaled, the other icons
  // accept y from 11 to 28 and the speaker from 1 to 28, so the pointer can travel up without
  // leaving the icon first.
  int rise = i == SpeakerIcon ? ScaleInt(SpeakerZoneRise) : 0;
  return IconLeft(i) + ScaleInt(ZoneInset) < x && x < IconRight(i) - ScaleInt(ZoneInset) &&
         ScaleInt(IconInset) + ScaleInt(ZoneInset) - rise < y &&
         y < ScaleInt(IconCell) - ScaleInt(IconInset) - ScaleInt(ZoneInset);
}

std::u16string IconTooltip(int i) {
  switch (i) {
    case 0:
      return u"打开播放列表";
    case 1:
      return u"开始一起听";
    default:
      // Names what a press would do now, so it is read when the tooltip is shown.
      return VolumeMuted() ? u"恢复音量" : u"静音";
  }
}

// --- painting; coordinates of each icon are relative to its origin (left, top) ---

struct IconOrigin {
  int left;
  int top;
};

void Line(HDC hdc, IconOrigin o, int x1, int y1, int x2, int y2) {
  MoveToEx(hdc, o.left + x1, o.top + y1, nullptr);
  LineTo(hdc, o.left + x2, o.top + y2);
}

void Box(HDC hdc, IconOrigin o, int left, int top, int right, int bottom) {
  Rectangle(hdc, o.left + left, o.top + top, o.left + right, o.top + bottom);
}

void Oval(HDC hdc, IconOrigin o, int left, int top, int right, int bottom) {
  Ellipse(hdc, o.left + left, o.top + top, o.left + right, o.top + bottom);
}

void PaintPlaylist(HDC hdc, PaintTools& tools, IconOrigin o) {
  UsePen(tools, ScaleStroke(1.0), LightIconInk);
  Line(hdc, o, ScaleInt(3), ScaleInt(18), ScaleInt(19), ScaleInt(18));
  Line(hdc, o, ScaleInt(3), ScaleInt(12), ScaleInt(19), ScaleInt(12));
  Line(hdc, o, ScaleInt(10), ScaleInt(6), ScaleInt(19), ScaleInt(6));
  UseBrush(tools, LightIconInk);
  UsePen(tools, 1, LightIconInk);
  SetPolyFillMode(hdc, WINDING);
  // The filled triangle takes the place left free by the top line, which starts at 10 where the
  // other two start at 3.
  POINT play[3] = {{o.left + ScaleReal(3), o.top + ScaleReal(3)},
                   {o.left + ScaleReal(3), o.top + ScaleReal(8)},
                   {o.left + ScaleReal(7), o.top + ScaleReal(6)}};
  Polygon(hdc, play, 3);
}

void PaintListenTogether(HDC hdc, PaintTools& tools, IconOrigin o) {
  // The ovals are filled with the background colour, so each body hides the part of its head that
  // it overlaps and the front figure hides the back one. The back figure must therefore be drawn
  // first.
  UseBrush(tools, SettingsBackground);
  UsePen(tools, ScaleStroke(1.0), LightIconInk);
  Line(hdc, o, ScaleInt(20), ScaleInt(5), ScaleInt(20), ScaleInt(10));
  Oval(hdc, o, ScaleReal(8.84), ScaleReal(3.72), ScaleReal(18.53), ScaleReal(12.94));
  Oval(hdc, o, ScaleReal(5.25), ScaleReal(11.81), ScaleReal(21), ScaleReal(29));
  UseNullPen(tools);
  Box(hdc, o, 0, 0, ScaleInt(14), ScaleInt(29));  // blanks the left part of the back figure
  UsePen(tools, ScaleStroke(1.0), DarkIconInk);
  Oval(hdc, o, ScaleReal(4.84), ScaleReal(3.72), ScaleReal(14.53), ScaleReal(12.94));
  Oval(hdc, o, ScaleReal(1.9), ScaleReal(11.81), ScaleReal(17), ScaleReal(29));
  Line(hdc, o, ScaleInt(2), ScaleInt(5), ScaleInt(2), ScaleInt(10));
  UseNullPen(tools);
  Box(hdc, o, 0, ScaleReal(19.5), ScaleInt(39) - 2 * ScaleInt(8),
      ScaleInt(30));  // cuts both figures below the shoulders
}

void PaintSpeaker(HDC hdc, PaintTools& tools, IconOrigin o) {
  UsePen(tools, ScaleStroke(1.0), DarkIconInk);
  POINT back[4] = {{o.left + ScaleReal(6.5), o.top + ScaleInt(6)},
                   {o.left + ScaleReal(3.5), o.top + ScaleInt(6)},
                   {o.left + ScaleReal(3.5), o.top + ScaleInt(16)},
                   {o.left + ScaleReal(6.5), o.top + ScaleInt(16)}};
  Polyline(hdc, back, 4);
  // Polyline does not close a shape, so the first point is repeated at the end.
  POINT cone[5] = {{o.left + ScaleInt(10), o.top + ScaleInt(6)},
                   {o.left + ScaleInt(17), o.top + ScaleReal(2.5)},
                   {o.left + ScaleInt(17), o.top + ScaleReal(19.5)},
                   {o.left + ScaleInt(10), o.top + ScaleInt(16)},
                   {o.left + ScaleInt(10), o.top + ScaleInt(6)}};
  Polyline(hdc, cone, 5);
  if (VolumeMuted()) {
    UseNullPen(tools);
    // Clears the middle of the cone's right edge to make room for the cross. The fill is the
    // background brush that PaintListenTogether selected, so the speaker has to be painted after
    // it.
    Box(hdc, o, ScaleInt(14), ScaleReal(8), ScaleInt(21), ScaleInt(14));
    UsePen(tools, ScaleStroke(1.0), DarkIconInk);
    Line(hdc, o, ScaleInt(14), ScaleInt(9), ScaleInt(19), ScaleInt(13));
    Line(hdc, o, ScaleInt(19), ScaleInt(9), ScaleInt(14), ScaleInt(13));
  }
}

void PaintSettings(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  PaintTools tools{hdc};
  UseNullPen(tools);
  UseBrush(tools, SettingsBackground);
  Rectangle(hdc, 0, 0, client.right, client.bottom);
  PaintPlaylist(hdc, tools, IconOrigin{IconLeft(0), ScaleInt(IconInset)});
  PaintListenTogether(hdc, tools, IconOrigin{IconLeft(1), ScaleInt(IconInset)});
  PaintSpeaker(hdc, tools, IconOrigin{IconLeft(2), ScaleInt(IconInset)});
}

// --- mouse ---

void EnterIcon(HWND hwnd, int i) {
  SettingsHoverIndex = i;
  SettingsHover[i] = 1;
  SendMessageA(hwnd, WM_SETCURSOR, 1, 0);
  StartTooltipDelay(hwnd);
  if (i == SpeakerIcon) {
    ShowVolumePanel();
  }
}

void LeaveIcon(HWND hwnd, int i) {
  SettingsHover[i] = 0;
  SettingsHoverIndex = -1;
  SendMessageA(hwnd, WM_SETCURSOR, 2, 0);
  HideTooltipIfVisible();
  if (i == SpeakerIcon) {
    HideVolumePanel();
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

void OnMouseMove(HWND hwnd, int x, int y) {
  // A leave request is used up once WM_MOUSELEAVE arrives, so each move asks again; without it a
  // later exit from the panel would go unnoticed.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&track);
  for (int i = 0; i < 3; ++i) {
    bool inside = InIconZone(i, x, y);
    if (inside && !SettingsHover[i]) {
      EnterIcon(hwnd, i);
    } else if (!inside && SettingsHover[i]) {
      LeaveIcon(hwnd, i);
    }
  }
}

// The pointer left the panel: nothing stays lit and no tooltip stays up. Up
// from the speaker onto its slider, the slider keeps itself open.
void OnMouseLeave(HWND hwnd) {
  EndTooltipDelay(hwnd);
  POINT cursor;
  GetCursorPos(&cursor);
  // LeaveIcon would hide the volume panel just as the pointer reaches it, so in this case the
  // hover state and tooltip are cleared here and the panel is left open.
  const bool ontoSlider = WindowFromPoint(cursor) == LookupWindow(VolumePanelId);
  for (int i = 0; i < 3; ++i) {
    if (!SettingsHover[i]) continue;
    if (i == SpeakerIcon && ontoSlider) {
      SettingsHover[i] = 0;
      SettingsHoverIndex = -1;
      HideTooltipIfVisible();
    } else {
      LeaveIcon(hwnd, i);
    }
  }
}

void OnTooltipTimer(HWND hwnd) {
  if (SettingsHoverIndex >= 0 && SettingsHover[SettingsHoverIndex]) {
    ShowTooltipAtCursor(IconTooltip(SettingsHoverIndex));
  }
  // A window timer repeats until it is stopped, so the delay ends here even when there was nothing
  // to show.
  EndTooltipDelay(hwnd);
}

// A press acts on the icon under it, whatever was hovered before.
void OnClick(HWND hwnd, int x, int y) {
  // Brings the hover state up to date for a press that no move preceded. This may enter an icon
  // and start the tooltip delay, so the delay is ended after it, not before.
  OnMouseMove(hwnd, x, y);
  EndTooltipDelay(hwnd);
  if (InIconZone(SpeakerIcon, x, y)) {
    ToggleMute();
  } else if (InIconZone(0, x, y)) {
    SendMessageA(LookupWindow(MainWindowId), WM_TOGGLE_QUEUE_PANEL, 0, 0);
  }
  HideTooltipIfVisible();
}

}  // namespace

void PlaySettingsFollowsPlayer(PlayerEvents) {
  // Repaints on every event, whatever its kind; the lookup gives null while no panel is
  // registered, and then nothing is done.
  if (HWND panel = LookupWindow(PlaySettingsId)) InvalidateRect(panel, nullptr, TRUE);
}

LRESULT CALLBACK PlaySettingsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintSettings(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      OnClick(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == TooltipTimer) {
        OnTooltipTimer(hwnd);
      }
      return 0;
    case WM_SETCURSOR:
      // EnterIcon and LeaveIcon send this message themselves with 1 and 2 in wParam, where the
      // system would pass a window handle.
      ApplyCursorSignal(wParam);
      return 0;
    case WM_DESTROY:
      UnsubscribePlayer(PlaySettingsFollowsPlayer);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

/*
 * Paints a vertical slider and turns presses and drags on it into volume levels, where 1000 is a
 * full track. Mouse input passes InVolumeBand, then VolumeAtY, then SetVolumeLevel. The hover is
 * shared with the settings panel through SettingsHover and SettingsHoverIndex: a move here takes
 * it from the speaker, and leaving hides the panel unless the speaker holds it again.
 */
#include "ui/footer/volume_panel.h"

#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "ui/footer/footer.h"
#include "base/scoped_gdi.h"
#include "ui/footer/play_settings.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/theme.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr int SliderMargin = 13;
// Lets the pointer overshoot the track ends a little, so both extremes are easy to hit.
constexpr int BandSlack = 2;
constexpr int TrackCorner = 3;
constexpr int KnobOverhang = 3, KnobBelow = 7;
constexpr DWORD LeaveHoverTimeMs = 100;

constexpr COLORREF FrameColor = RGB(229, 229, 229);
constexpr COLORREF TrackColor = RGB(229, 229, 229);
constexpr COLORREF LevelColor = AccentRed;

int PanelHeight(HWND hwnd) {
  RECT rect;
  GetWindowRect(hwnd, &rect);
  return rect.bottom - rect.top;
}

void PaintVolume(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  const int w = client.right, h = client.bottom, m = ScaleInt(SliderMargin);
  // The filled length is level thousandths of the track: h = 126 with margins of 13 leaves 100
  // pixels, so level 500 fills 50, measured from the bottom.
  const int fill = int((h - 2 * m) * Volume.level * 0.001);
  PaintTools tools{hdc};
  UsePen(tools, 1, FrameColor);
  Rectangle(hdc, 0, 0, w, h);
  UseNullPen(tools);
  UseBrush(tools, TrackColor);
  RoundRect(hdc, m, m, w - m, h - m, ScaleInt(TrackCorner), ScaleInt(TrackCorner));
  UseBrush(tools, LevelColor);
  RoundRect(hdc, m, h - fill - m, w - m, h - m, ScaleInt(TrackCorner), ScaleInt(TrackCorner));
  Ellipse(hdc, m - ScaleInt(KnobOverhang), h - fill - m - ScaleInt(KnobOverhang),
          w - m + ScaleInt(KnobOverhang), h - fill - m + ScaleInt(KnobBelow));
}

// The cursor came up from the speaker: the slider now owns the hover.
void TakeOverFromSpeaker(HWND hwnd) {
  if (!SettingsHover[SpeakerIcon]) {
    return;
  }
  // OnMouseLeave tests this same flag; were it left set, leaving the slider would not hide the
  // panel.
  SettingsHover[SpeakerIcon] = 0;
  SendMessageA(hwnd, WM_SETCURSOR, 2, 0);
  SettingsHoverIndex = -1;
  if (IsWindowVisible(LookupWindow(TooltipId))) {
    TooltipHide();
  }
}

void OnMouseMove(HWND hwnd, WPARAM keys, int y) {
  TakeOverFromSpeaker(hwnd);
  int height = PanelHeight(hwnd);
  // Only a drag with the left button alone moves the level.
  if (InVolumeBand(y, height) && keys == MK_LBUTTON) {
    SetVolumeLevel(VolumeAtY(y, height));
  }
  // Windows drops the tracking request once it has sent WM_MOUSELEAVE, so each move asks again.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, LeaveHoverTimeMs};
  TrackMouseEvent(&track);
}

void OnClick(HWND hwnd, int y) {
  int height = PanelHeight(hwnd);
  if (InVolumeBand(y, height)) {
    SetVolumeLevel(VolumeAtY(y, height));
  }
}

void OnMouseLeave() {
  // Back on the speaker, the settings panel has already claimed the hover.
  if (SettingsHover[SpeakerIcon]) {
    return;
  }
  HideVolumePanel();
  InvalidateRect(LookupWindow(PlaySettingsId), nullptr, TRUE);
}

}  // namespace

// Height 126 and margin 13 give 1000 at y = 13 and 0 at y = 113. In the slack, y = 12 gives 1010
// and y = 114 gives -10. The panel must be higher than its two margins, or the divisor is not
// positive.
int32_t VolumeAtY(int y, int panelHeight) {
  const int m = ScaleInt(SliderMargin);
  return int32_t(double((panelHeight - m - y) * 1000) / double(panelHeight - 2 * m));
}

bool InVolumeBand(int y, int panelHeight) {
  const int m = ScaleInt(SliderMargin);
  return m - ScaleInt(BandSlack) < y && y < panelHeight - m + ScaleInt(BandSlack);
}

void VolumePanelFollowsPlayer(PlayerEvents) {
  // InvalidateRect with a null handle would repaint every window on the screen, hence the check.
  if (HWND panel = LookupWindow(VolumePanelId)) InvalidateRect(panel, nullptr, TRUE);
}

LRESULT CALLBACK VolumePanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintVolume(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, wParam, GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnClick(hwnd, GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case WM_DESTROY:
      UnsubscribePlayer(VolumePanelFollowsPlayer);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

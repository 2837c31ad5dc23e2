/*
 * Creates the four child panels of the footer, gives each its own window procedure and subscribes
 * it to the player events that change what it shows. The panels are recorded in WindowTable, and
 * the volume panel's show and hide calls look it up there, so BuildFooter has to run first. The
 * volume panel is the one made hidden, since it floats over other windows and comes and goes.
 * FooterProc draws only the top border and leaves hit testing to the parent.
 */
#include "ui/footer/footer.h"

#include "base/scoped_gdi.h"
#include "base/window_table.h"
#include "player/player_events.h"
#include "ui/footer/control_strip.h"
#include "ui/footer/footer_layout.h"
#include "ui/footer/now_playing.h"
#include "ui/footer/play_settings.h"
#include "ui/footer/volume_panel.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/window_ids.h"

namespace {

constexpr DWORD PanelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD VolumePanelStyle = WS_CHILD | WS_CLIPSIBLINGS;  // created hidden
constexpr COLORREF FooterBorderColor = RGB(224, 224, 224);

void CreatePanel(HWND mainWindow, int id, const char16_t* name, DWORD style, WNDPROC proc) {
  RECT box = FooterPanelRect(id, MainWindowSize(mainWindow), FooterPlacement::AtCreation);
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(mainWindow, GWLP_HINSTANCE));
  HWND panel = CreateWindowExW(0, u"STATIC", name, style, box.left, box.top, box.right - box.left,
                               box.bottom - box.top, mainWindow, nullptr, instance, nullptr);
  WindowTable[id] = panel;
  // The procedure is replaced after creation, so the panel's own one never sees WM_CREATE; setup
  // that would belong there, such as subscribing, is done in BuildFooter.
  SetWindowLongPtrA(panel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void PaintFooterBorder(HWND hwnd) {
  ScopedPaint paint(hwnd);
  HDC hdc = paint.hdc;
  RECT client;
  GetClientRect(hwnd, &client);
  ScopedPen pen(CreatePen(PS_SOLID, 1, FooterBorderColor));
  ScopedSelect selectPen(hdc, pen);
  MoveToEx(hdc, 0, 0, nullptr);
  // LineTo leaves out its end point, so ending at client.right still colours the last pixel.
  LineTo(hdc, client.right, 0);
}

}  // namespace

int BuildFooter(HINSTANCE, HWND mainWindow) {
  CreatePanel(mainWindow, NowPlayingId, u"底部左侧播放中的歌曲信息", PanelStyle, NowPlayingPanelProc);
  CreatePanel(mainWindow, PlaySettingsId, u"底部右侧的播放设置", PanelStyle, PlaySettingsProc);
  CreatePanel(mainWindow, ControlStripId, u"底部控制按钮组", PanelStyle, ControlStripProc);
  CreatePanel(mainWindow, VolumePanelId, u"控制音量面板", VolumePanelStyle, VolumePanelProc);
  // Each mask names the events that call the handler. The play settings and the volume panel both
  // follow the volume, so they stay in step with each other.
  SubscribePlayer(EventSong | EventHearts | EventSongFailed | EventListenTokenRefused,
                  NowPlayingFollowsPlayer);
  SubscribePlayer(EventSong | EventPlayState | EventPosition | EventSeeked | EventMode | EventStartChoice,
                  ControlStripFollowsPlayer);
  SubscribePlayer(EventVolume, PlaySettingsFollowsPlayer);
  SubscribePlayer(EventVolume, VolumePanelFollowsPlayer);
  return 0;
}

void ShowVolumePanel() {
  HWND panel = LookupWindow(VolumePanelId);
  // A panel already in view is left as it is, without another raise.
  if (!IsWindowVisible(panel)) {
    // The results page, created later, and every relayout stack above the slider;
    // it floats over whatever it overlaps.
    SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(panel, SW_SHOWNA);
  }
}

void HideVolumePanel() {
  SetWindowPos(LookupWindow(VolumePanelId), nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  // What the panel covered of the results page is drawn again.
  if (HWND page = LookupWindow(ResultsPageId)) {
    InvalidateRect(page, nullptr, TRUE);
  }
}

LRESULT CALLBACK FooterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintFooterBorder(hwnd);
      return 0;
    case WM_NCHITTEST:
      // The parent decides what the point counts as, so the footer behaves as part of its surface.
      return SendMessageA(GetParent(hwnd), WM_NCHITTEST, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

#include "ui/footer/footer.h"

#include "app/display_scale.h"
#include "app/window_table.h"
#include "player/control_strip.h"
#include "ui/footer/now_playing.h"
#include "ui/footer/play_settings.h"
#include "ui/footer/volume_panel.h"

namespace {

constexpr DWORD PanelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD VolumePanelStyle = WS_CHILD | WS_CLIPSIBLINGS;  // created hidden
constexpr COLORREF FooterBorderColor = RGB(224, 224, 224);

int S(int n) { return ScaleInt(n); }

HWND CreatePanel(HWND mainWindow, const char16_t* name, DWORD style, int x, int y, int width,
                 int height) {
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(mainWindow, GWLP_HINSTANCE));
  return CreateWindowExW(0, u"STATIC", name, style, x, y, width, height, mainWindow, nullptr,
                         instance, nullptr);
}

void InstallProc(HWND hwnd, WNDPROC proc) {
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
}

void PaintFooterBorder(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  HPEN pen = CreatePen(PS_SOLID, 1, FooterBorderColor);
  HGDIOBJ previous = SelectObject(hdc, pen);
  MoveToEx(hdc, 0, 0, nullptr);
  LineTo(hdc, client.right, 0);
  SelectObject(hdc, previous);
  DeleteObject(pen);
  EndPaint(hwnd, &paint);
}

}  // namespace

int BuildFooter(HINSTANCE, HWND mainWindow) {
  RECT frame;
  GetWindowRect(mainWindow, &frame);
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;

  HWND nowPlaying = CreatePanel(mainWindow, u"底部左侧播放中的歌曲信息", PanelStyle, S(12),
                                h - S(55), S(250), S(43));
  InstallProc(nowPlaying, NowPlayingPanelProc);
  WindowTable[NowPlayingId] = nowPlaying;

  WindowTable[PlaySettingsId] = CreatePanel(mainWindow, u"底部右侧的播放设置", PanelStyle,
                               w - S(250) - S(12), h - S(53), S(250), S(39));
  InstallProc(LookupWindow(PlaySettingsId), PlaySettingsProc);

  WindowTable[ControlStripId] = CreatePanel(mainWindow, u"底部控制按钮组", PanelStyle, (w - S(420)) / 2,
                               h - S(57), S(420), S(47));
  InstallProc(LookupWindow(ControlStripId), ControlStripProc);

  WindowTable[VolumePanelId] = CreatePanel(mainWindow, u"控制音量面板", VolumePanelStyle, w - S(126),
                                h - S(149), S(30), S(100));
  InstallProc(LookupWindow(VolumePanelId), VolumePanelProc);
  return 0;
}

void ShowVolumePanel() {
  HWND panel = LookupWindow(VolumePanelId);
  if (!IsWindowVisible(panel)) {
    // The results page, created later, and every relayout stack above the slider;
    // it floats over whatever it overlaps.
    SetWindowPos(panel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
      return SendMessageA(GetParent(hwnd), WM_NCHITTEST, wParam, lParam);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

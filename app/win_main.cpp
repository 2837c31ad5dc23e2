#include "app/win_main.h"
#include "base/display_scale.h"
#include "base/named_tools.h"
#include "app/page_routing.h"
#include "app/window_classes.h"
#include "base/app_identity.h"
#include "base/window_table.h"
#include "desktop/media_controls.h"
#include "player/my_music.h"
#include "ui/footer/footer.h"
#include "ui/menu/left_menu.h"
#include "ui/shell/header.h"
#include "ui/shell/tooltip.h"

static const char CreateFailedText[] = "窗口创建失败!";

static constexpr DWORD MainWindowExStyle = WS_EX_OVERLAPPEDWINDOW;
static constexpr DWORD MainWindowStyle = WS_VISIBLE | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;

static HWND CreateMainWindow(HINSTANCE instance) {
  return CreateWindowExA(MainWindowExStyle, "Mainwin", AppTitle, MainWindowStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, ScaleInt(1022), ScaleInt(670), nullptr, nullptr, instance, nullptr);
}

// Lets the desktop match the windows to the installed desktop entry.
static void NameProcessForDesktop() {
  WCHAR id[64] = {};
  MultiByteToWideChar(CP_ACP, 0, AppId, -1, id, 64);
  SetCurrentProcessExplicitAppUserModelID(id);
}

bool StartUp(HINSTANCE instance) {
  SetProcessDPIAware();
  NameProcessForDesktop();
  ScaleFactor = ReadDisplayScale();
  RegisterWindowClasses(instance);
  CreateNamedTools();
  HWND mainWindow = CreateMainWindow(instance);
  if (!mainWindow) {
    ShowStartupFailure(CreateFailedText);
    return false;
  }
  // Only the bottom edge keeps a sliver of frame; failing without composition is harmless.
  MARGINS margins = {0, 0, 0, 1};
  DwmExtendFrameIntoClientArea(mainWindow, &margins);
  WindowTable[MainWindowId] = mainWindow;
  CreateTooltipWindow(instance);
  BuildHeader(instance, mainWindow);
  BuildFooter(instance, mainWindow);
  BuildLeftMenu(instance, mainWindow);
  UpdateWindow(mainWindow);
  return true;
}

// GetMessageA fails only when the display is gone: an error, not a normal end.
int RunMessageLoop() {
  MSG msg = {};
  BOOL got;
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return got < 0 ? 1 : static_cast<int>(msg.wParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A failed main window leaves a quit request pending; nothing is built after it.
  if (!StartUp(instance)) return 0;
  OpenMyMusic();
  SetMyMusicListener(MyMusicChanged);
  StartMediaControls(WindowTable[MainWindowId]);
  const int exitCode = RunMessageLoop();
  StopMediaControls();
  return exitCode;
}

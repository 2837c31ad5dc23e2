#include "app/win_main.h"

#include <csignal>

#include "base/display_scale.h"
#include "base/named_tools.h"
#include "app/handed_arguments.h"
#include "app/mini_routing.h"
#include "app/page_routing.h"
#include "app/queue_routing.h"
#include "app/session.h"
#include "app/window_classes.h"
#include "base/app_identity.h"
#include "base/window_table.h"
#include "desktop/media_controls.h"
#include "desktop/single_instance.h"
#include "player/downloads.h"
#include "player/my_music.h"
#include "player/scrobble.h"
#include "player/podcasts.h"
#include "player/player_commands.h"
#include "player/song_opener.h"
#include "ui/desklyrics/desk_lyrics.h"
#include "ui/footer/footer.h"
#include "ui/lyrics/lyrics_page.h"
#include "ui/menu/left_menu.h"
#include "ui/shell/header.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

static const char CreateFailedText[] = "窗口创建失败!";

static constexpr DWORD MainWindowExStyle = WS_EX_OVERLAPPEDWINDOW;
static constexpr DWORD MainWindowStyle = WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;

// Where the last session left it, else the default place and size. Hidden
// until its parts are built and laid out at that size.
static HWND CreateMainWindow(HINSTANCE instance) {
  const RECT place = SavedWindowRect(ScaleInt(1022), ScaleInt(670));
  return CreateWindowExA(MainWindowExStyle, "Mainwin", AppTitle, MainWindowStyle, place.left, place.top,
                         place.right, place.bottom, nullptr, nullptr, instance, nullptr);
}

// The parts were built at the smallest size and the first WM_SIZE came before
// them: a larger kept size lays them out as a resize would. At the smallest the
// parts stay where they were built (the play settings 2 px lower until a resize).
static void LayOutBuiltWindow(HWND mainWindow) {
  const SIZE size = MainWindowSize(mainWindow);
  if (size.cx == ScaleInt(MainMinimumWidth) && size.cy == ScaleInt(MainMinimumHeight)) return;
  SendMessageA(mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
}

// Shown whole once laid out, unless the session brought the mini player back instead.
static void ShowBuiltWindow(HWND mainWindow) {
  if (!MiniModeOn() && !IsWindowVisible(mainWindow)) ShowWindow(mainWindow, SW_SHOW);
  UpdateWindow(mainWindow);
}

// The windows app/ makes on first use follow the player through their routing.
static void SubscribeRoutedWindows() {
  SubscribePlayer(EventSong | EventPlayState | EventQueue | EventMode | EventHearts | EventDownloads,
                  QueueChanged);
  SubscribePlayer(EventSong | EventPlayState | EventHearts | EventSongFailed, MiniPlayerChanged);
  SubscribePlayer(EventHearts | EventDownloads, MyMusicChanged);
  SubscribePlayer(EventStoreRefused, SayStoreRefused);
  SubscribePlayer(EventPlaylists | EventHearts | EventDownloads, PlaylistsChanged);
}

// Lets the desktop match the windows to the installed desktop entry.
static void NameProcessForDesktop() {
  WCHAR id[64] = {};
  MultiByteToWideChar(CP_ACP, 0, AppId, -1, id, 64);
  SetCurrentProcessExplicitAppUserModelID(id);
}

bool StartUp(HINSTANCE instance) {
  SetProcessDPIAware();
  NameProcessForDesktop();  // before the display starts: it names every window
  StartPlayer();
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
  SubscribeRoutedWindows();
  LayOutBuiltWindow(mainWindow);
  RestoreSession(mainWindow);
  ShowBuiltWindow(mainWindow);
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
  // Past `ulimit -f` a write (the session, the store, GStreamer's registry) fails instead of ending us.
  signal(SIGXFSZ, SIG_IGN);
  // A failed main window leaves a quit request pending; nothing is built after it.
  LoadSession();
  if (!StartUp(instance)) return 0;
  OpenMyMusic();
  OpenDownloads();
  StartListens();
  ArmPodcastRefresh();
  // Started by a feed link: its show is what the listener wants to see.
  if (SubscribeHandedFeeds()) ShowPodcasts();
  CheckRestoredSong();
  StartMediaControls(WindowTable[MainWindowId]);
  ReceiveHandedArguments(WindowTable[MainWindowId]);
  SubscribePlayer(EventPlayback, NoteSessionChange);
  const int exitCode = RunMessageLoop();
  StopPodcasts();
  SaveSessionNow();
  StopMediaControls();
  ReleasePlayerInstance();
  return exitCode;
}

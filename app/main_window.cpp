#include "app/main_window.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/display_scale.h"
#include "base/window_table.h"
#include "base/work_cursor.h"
#include "app/desk_lyrics_routing.h"
#include "app/handed_arguments.h"
#include "app/media_commands.h"
#include "app/mini_routing.h"
#include "app/page_routing.h"
#include "app/queue_routing.h"
#include "app/session.h"
#include "player/downloads.h"
#include "player/player_commands.h"
#include "service/search.h"
#include "ui/footer/footer.h"
#include "ui/footer/footer_layout.h"
#include "ui/lyrics/lyrics_page.h"
#include "ui/playlists/playlist_pages.h"
#include "ui/results/results_scroll.h"
#include "ui/results/run_search.h"
#include "ui/shell/main_layout.h"
#include "base/app_messages.h"
#include "ui/shell/window_ids.h"

// Unscaled on purpose: the grab border stays 8 pixels at any DPI.
static constexpr int SizingBorder = 8;

static constexpr MainLayoutSteps FeatureLayout = {
    .playerBar = LayOutFooterPanels,
    .queuePanel = LayoutQueuePanel,
    .contentPages = LayoutContentPages,
    .resultRows = StretchResultRows,
};

// Resizable from the right and bottom edges only, and not at all while maximised.
static LRESULT MainHitTest(HWND hwnd) {
  if (IsZoomed(hwnd)) return HTCLIENT;
  RECT client;
  GetClientRect(hwnd, &client);
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(hwnd, &cursor);
  bool atRight = cursor.x >= client.right - SizingBorder;
  bool atBottom = cursor.y >= client.bottom - SizingBorder;
  if (atRight) return atBottom ? HTBOTTOMRIGHT : HTRIGHT;
  return atBottom ? HTBOTTOM : HTCLIENT;
}

static void SetMinimumSize(MINMAXINFO* info) {
  info->ptMinTrackSize.x = ScaleInt(MainMinimumWidth);
  info->ptMinTrackSize.y = ScaleInt(MainMinimumHeight);
}

// A fast move off the results page can leave a row lit; the band clears it.
static void ClearRowHover() {
  for (auto& [key, row] : SearchResults) {
    if (row.hovered != 1) continue;
    row.hovered = 0;
    InvalidateRect(row.hwnd, nullptr, TRUE);
  }
}

// A press anywhere but in the search box takes the keys from it, so Space
// reaches the player; a press in the box gives them back right after.
static void TakeKeyboard(HWND hwnd) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
}

static constexpr LPARAM KeyRepeatBit = LPARAM{1} << 30;

// Ctrl+L hearts the current song, Ctrl+M shows the mini player, Ctrl+, the settings; the list keys go
// to the page in view.
static bool OnShortcutKey(WPARAM key) {
  const bool control = GetKeyState(VK_CONTROL) & 0x8000;
  if (key == 'L' && control) {
    ToggleCurrentHeart();
    return true;
  }
  if (key == 'M' && control) {
    ToggleMiniMode();
    return true;
  }
  if (key == VK_OEM_COMMA && control) {
    HideLyricsPage();
    ShowPage(SettingsPage);
    return true;
  }
  return RouteQueueKey(key) || RouteListKey(key);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
    case WM_END_PROGRAM:  // only the main window ends the program
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      LayOutMainWindow(hwnd, FeatureLayout);
      NoteWindowPlace(hwnd);
      return 0;
    case WM_MOVE:
      NoteWindowPlace(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED:
      RefreshLyricsPage();  // shown, hidden or minimised
      break;
    case WM_TIMER:
      if (wParam == SessionTimer) OnSessionTimer(hwnd);
      return 0;
    case WM_PAINT:
      PaintPlayerBand(hwnd);
      return 0;
    case WM_GETMINMAXINFO:
      SetMinimumSize(reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    case WM_NCCALCSIZE:
    case WM_NCACTIVATE:
      return 0;
    case WM_NCHITTEST:
      return MainHitTest(hwnd);
    case WM_MOUSEMOVE:
      ClearRowHover();
      return 0;
    case WM_PARENTNOTIFY:
      if (LOWORD(wParam) != WM_LBUTTONDOWN && LOWORD(wParam) != WM_RBUTTONDOWN) return 0;
      QueuePanelSeesPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (LOWORD(wParam) == WM_LBUTTONDOWN) TakeKeyboard(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      QueuePanelSeesPress(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      TakeKeyboard(hwnd);
      return 0;
    case WM_TOGGLE_MINI_MODE:
      ToggleMiniMode();
      return 0;
    case WM_MINI_MOVED:
      MiniPlayerMoved();
      return 0;
    case WM_TOGGLE_QUEUE_PANEL:
      ToggleQueuePanel();
      return 0;
    case WM_DESK_LYRICS:
      return RouteDeskLyrics(hwnd, wParam);
    case WM_MEDIA_COMMAND:
      RunMediaCommand(wParam, lParam);
      return 0;
    case WM_HANDED_ARGUMENTS: {
      std::unique_ptr<std::vector<std::string>> words(reinterpret_cast<std::vector<std::string>*>(lParam));
      OpenHandedArguments(std::move(*words));
      if (SubscribeHandedFeeds()) ShowPodcasts();
      return 0;
    }
    case WM_RUN_SEARCH:
      HideLyricsPage();  // the results are what the user asked for now
      RunSearch(reinterpret_cast<const char*>(lParam));
      ShowSearchResults();
      return 0;
    case WM_SHOW_PAGE:
      HideLyricsPage();
      ShowPage(wParam);
      return 0;
    case WM_TOGGLE_CURRENT_HEART:
      ToggleCurrentHeart();
      return 0;
    case WM_SHOW_LYRICS:
      ShowLyricsPage();
      return 0;
    case WM_OPEN_PLAYLIST:
      OpenPlaylistPage(static_cast<int64_t>(lParam));
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+↑/↓ move the selected row of a list that keeps its order (a playlist).
      if ((wParam == VK_UP || wParam == VK_DOWN) && RouteListKey(wParam)) return 0;
      break;
    case WM_KEYDOWN:
      // Menus run their own loops and take their Escape first.
      if (wParam == VK_ESCAPE && LyricsPageOpen()) {
        HideLyricsPage();
        return 0;
      }
      if (OnShortcutKey(wParam)) return 0;
      if (wParam != VK_SPACE) break;
      if (!(lParam & KeyRepeatBit)) PlayerTogglePause();
      return 0;
    case WM_SETCURSOR:
      // Children ask their parent first, so this covers every arrow of the window.
      if (SetWorkCursor(wParam, lParam)) return TRUE;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

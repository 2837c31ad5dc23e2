// The desktop lyrics window: its state, the line timer, the band's controls
// and the drag. It tells the main window of every change the session keeps.
#include "ui/desklyrics/desk_lyrics.h"

#include <algorithm>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "player/song_lyrics.h"
#include "ui/desklyrics/desk_lyrics_layout.h"
#include "ui/shell/window_ids.h"

// Changes made here are stored before TellMainWindow is called. The painting reads locked and
// textSize straight from it.
DeskLyricsSettings DeskLyrics;

namespace {

constexpr UINT_PTR LineTimer = 166;
constexpr BYTE BandAlpha = 215;  // the band is seen through where a compositor allows
constexpr int BottomMargin = 60;
constexpr char DeskLyricsTitle[] = "桌面歌词";

bool Hovered = false;
// The lines last handed to the paint; Follow compares against them to avoid needless repaints.
DeskLines Shown;

// Layering is what makes the colour key work, and WS_EX_TRANSPARENT lets the mouse through while
// locked. Create and LockDeskLyrics both take the style from here, so a lock set before the window
// exists still applies.
DWORD ExStyle() {
  return WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | (DeskLyrics.locked ? WS_EX_TRANSPARENT : 0);
}

// Posted, not sent, so the main window handles it after the caller is done. Without a main window
// nothing happens.
void TellMainWindow() {
  if (HWND main = LookupWindow(MainWindowId)) PostMessageA(main, WM_DESK_LYRICS, DeskLyricsChanged, 0);
}

// The bottom centre of the work area, unless the user placed it.
POINT Place(SIZE size) {
  if (DeskLyrics.placed) return POINT{DeskLyrics.x, DeskLyrics.y};
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // A work area from 0 to 1920 and a window 900 wide give a left edge of 510.
  return POINT{work.left + (work.right - work.left - size.cx) / 2,
               work.bottom - size.cy - ScaleInt(BottomMargin)};
}

HWND Create() {
  const SIZE size = DeskLyricsSize(DeskLyrics.textSize);
  const POINT at = Place(size);
  HWND hwnd = CreateWindowExA(ExStyle(), DeskLyricsClass, DeskLyricsTitle, WS_POPUP, at.x, at.y, size.cx,
                              size.cy, nullptr, nullptr, nullptr, nullptr);
  // The window is made without WS_VISIBLE and stays hidden until ShowDeskLyrics shows it. A failed
  // creation stores null here, and the caller then leaves the lyrics off.
  WindowTable[DeskLyricsId] = hwnd;
  return hwnd;
}

void SetHovered(HWND hwnd, bool hovered) {
  if (Hovered == hovered) return;
  Hovered = hovered;
  // The alpha covers the whole window, text included, so it returns to 255 when the pointer
  // leaves.
  SetLayeredWindowAttributes(hwnd, DeskLyricsKey, hovered ? BandAlpha : 255, LWA_COLORKEY | LWA_ALPHA);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The line now, and a one-shot timer for when the next is due: the program
// wakes for a line change only.
void Follow(HWND hwnd) {
  // SetTimer repeats by itself; killing it on entry and setting it again at the end is what makes
  // it one-shot.
  KillTimer(hwnd, LineTimer);
  const int64_t position = Player.songId != 0 ? LyricsPositionMs() : 0;
  const DeskLines now = DeskLinesAt(position);
  if (now.line != Shown.line || now.below != Shown.below) {
    Shown = now;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  // At 9500 ms with the next line at 12000 the timer is set for 2500. While paused or starting
  // none is set, and the next playback event comes back through here. The floor of 1 covers a line
  // due right now.
  const int64_t wait = MsToNextLine(position);
  if (Player.playing == 1 && !Player.starting && wait >= 0)
    SetTimer(hwnd, LineTimer, static_cast<UINT>(std::max<int64_t>(1, wait)), nullptr);
}

void Resize(HWND hwnd, int32_t textSize) {
  // Steps stop at the limits: 56 plus 4 is brought back to 56. The new size is stored before the
  // window is resized, since the paint lays out from it.
  DeskLyrics.textSize = std::clamp(textSize, DeskTextSmallest, DeskTextLargest);
  const SIZE size = DeskLyricsSize(DeskLyrics.textSize);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd, nullptr, FALSE);
  TellMainWindow();
}

void OnMouseMove(HWND hwnd) {
  // Leave tracking ends once WM_MOUSELEAVE has come, so it is asked for again at the start of each
  // hover, not on every move.
  if (Hovered) return;
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
  TrackMouseEvent(&track);
  SetHovered(hwnd, true);
}

void OnLeftDown(HWND hwnd, int x, int y) {
  RECT client;
  GetClientRect(hwnd, &client);
  // Hit testing uses the same layout as the paint, so a control answers exactly where it is drawn.
  switch (DeskControlAt(LayOutDeskLyrics(client.right, DeskLyrics.textSize), x, y)) {
    case DeskLock:
      LockDeskLyrics(true);
      return;
    case DeskSmaller:
      Resize(hwnd, DeskLyrics.textSize - DeskTextStep);
      return;
    case DeskLarger:
      Resize(hwnd, DeskLyrics.textSize + DeskTextStep);
      return;
    case DeskClose:
      ShowDeskLyrics(false);
      return;
    default:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);  // the band drags the window
  }
}

void OnMove(HWND hwnd) {
  // Creation can send a move before the window is shown; taking it for a drag would mark the
  // default place as the user's own.
  if (!IsWindowVisible(hwnd)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  if (DeskLyrics.placed && r.left == DeskLyrics.x && r.top == DeskLyrics.y) return;
  DeskLyrics.placed = true;
  DeskLyrics.x = r.left;
  DeskLyrics.y = r.top;
  TellMainWindow();
}

}  // namespace

HWND DeskLyricsWindow() { return LookupWindow(DeskLyricsId); }

const DeskLines& DeskLyricsShown() { return Shown; }

void ShowDeskLyrics(bool on) {
  HWND hwnd = DeskLyricsWindow();
  if (on && !hwnd) hwnd = Create();
  // Stays false when the window could not be made, so the setting matches what is on screen.
  DeskLyrics.on = on && hwnd;
  if (hwnd) {
    // A hidden window may never be told that the pointer left, and the band would still be there
    // on the next show.
    if (!on) SetHovered(hwnd, false);
    ShowWindow(hwnd, on ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (on)
      Follow(hwnd);
    else
      KillTimer(hwnd, LineTimer);
  }
  TellMainWindow();
}

void LockDeskLyrics(bool locked) {
  DeskLyrics.locked = locked;
  if (HWND hwnd = DeskLyricsWindow()) {
    // Once clicks pass through, the window gets no mouse messages that would clear the hover.
    // locked is set above because ExStyle reads it.
    SetHovered(hwnd, false);
    SetWindowLongPtrA(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyle()));
  }
  TellMainWindow();
}

void DeskLyricsFollowPlayer(PlayerEvents) {
  HWND hwnd = DeskLyricsWindow();
  // Nothing is followed while hidden; ShowDeskLyrics catches up when it shows the window.
  if (hwnd && DeskLyrics.on) Follow(hwnd);
}

LRESULT CALLBACK DeskLyricsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // A layered window stays invisible until its attributes are set once.
      SetLayeredWindowAttributes(hwnd, DeskLyricsKey, 255, LWA_COLORKEY | LWA_ALPHA);
      SubscribePlayer(EventPlayback, DeskLyricsFollowPlayer);
      return 0;
    case WM_PAINT:
      PaintDeskLyrics(hwnd, Hovered, Shown);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase is done, since PaintDeskLyrics fills the whole client area itself; a
      // separate erase would flicker.
      return 1;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd);
      return 0;
    case WM_MOUSELEAVE:
      SetHovered(hwnd, false);
      return 0;
    case WM_LBUTTONDOWN:
      OnLeftDown(hwnd, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOVE:
      OnMove(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == LineTimer) Follow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      // The desktop's close (its close request, Alt+F4) turns them off as the band's close
      // does: a destroyed window would leave 词 nothing to show again.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        ShowDeskLyrics(false);
        return 0;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
      UnsubscribePlayer(DeskLyricsFollowPlayer);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

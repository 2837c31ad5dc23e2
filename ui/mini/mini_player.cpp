/*
 * Runs the mini player's window: mouse, keys and timer ticks become commands, most of them sent to
 * the main window, and hover and scroll state is kept for the paint. That state is one record for
 * the whole program, so the code serves a single window at a time. When the song changes,
 * RefreshMiniPlayer measures the texts, which decides whether the scroll timer runs, and then
 * repaints. Each tick moves the offsets and invalidates just the two text places.
 */
#include "ui/mini/mini_player.h"

#include <string>

#include "base/app_messages.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "ui/mini/mini_paint.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/window_ids.h"

namespace {

// In WM_KEYDOWN this bit is set when the key was already down, which marks an auto-repeat.
constexpr LPARAM KeyRepeatBit = LPARAM{1} << 30;
// Makes the system move the window as if its caption had been grabbed, though the drag starts in
// the client area.
constexpr WPARAM DragWindow = SC_MOVE | HTCAPTION;  // 0xF012

struct MiniState {
  MiniLook look;
  // cx is the title's width and cy the artist's, as MeasureMiniTexts returns them.
  SIZE textWidths = {};
  std::string title, artist;  // what was measured, to start a new song's texts from their beginning
  // A WM_MOUSELEAVE has been requested and has not arrived yet.
  bool tracking = false;
} Mini;

// Sent, not posted: the main window has dealt with it before this returns, and may have hidden
// this window by then. Callers therefore touch no state afterwards.
void TellMainWindow(UINT msg, WPARAM wParam = 0) { SendMessageA(LookupWindow(MainWindowId), msg, wParam, 0); }

int TextRoom() {
  // The artist's place has the same left and right edges, so one width serves both texts.
  const RECT place = MiniTitleRect();
  return place.right - place.left;
}

bool TextsFit() { return Mini.textWidths.cx <= TextRoom() && Mini.textWidths.cy <= TextRoom(); }

// The timer runs only while a text is too long, the window shows and a song
// plays: a paused player wakes for nothing, and its texts rest at their start.
void UpdateScrolling(HWND hwnd) {
  const bool needed = IsWindowVisible(hwnd) && !IsIconic(hwnd) && !TextsFit() && Player.playing == 1;
  // Leaves a running timer alone; setting it again at each refresh would restart its period and
  // make the scrolling stutter.
  if (needed == Mini.look.scrolling) return;
  Mini.look.scrolling = needed;
  if (needed) {
    SetTimer(hwnd, MiniScrollTimer, MiniScrollPeriodMs, nullptr);
    return;
  }
  KillTimer(hwnd, MiniScrollTimer);
  // Back at the start, and the repaint draws the overlong text with an ellipsis.
  Mini.look.titleOffset = Mini.look.artistOffset = 0;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void MeasureTexts(HWND hwnd) {
  // Comparing the texts lets a refresh for the same song, such as a changed heart, keep the scroll
  // position.
  if (Mini.title != Player.title || Mini.artist != Player.artist) {
    Mini.title = Player.title, Mini.artist = Player.artist;
    Mini.look.titleOffset = Mini.look.artistOffset = 0;
  }
  // Measured even when the song is the same, because a failure text can take the artist's place.
  // It must precede UpdateScrolling, which judges by these widths.
  Mini.textWidths = MeasureMiniTexts(hwnd);
  UpdateScrolling(hwnd);
}

// One pixel a tick, round and round: the text, a gap, the text again.
int Advance(int offset, int width) {
  if (width <= TextRoom()) return 0;
  // With width 200 and gap 32 the offset runs from 0 to 231. At 232 the second copy would stand
  // exactly where the first began, so the jump to 0 is not seen.
  return (offset + 1) % (width + MiniScrollGap());
}

void OnScrollTick(HWND hwnd) {
  Mini.look.titleOffset = Advance(Mini.look.titleOffset, Mini.textWidths.cx);
  Mini.look.artistOffset = Advance(Mini.look.artistOffset, Mini.textWidths.cy);
  const RECT title = MiniTitleRect(), artist = MiniArtistRect();
  InvalidateRect(hwnd, &title, FALSE);
  InvalidateRect(hwnd, &artist, FALSE);
}

MiniButton ButtonAt(LPARAM lParam) {
  const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  for (int b = MiniPrevious; b <= MiniClose; ++b) {
    const MiniButton button = static_cast<MiniButton>(b);
    // While the heart is not drawn its place counts as empty, so a press there drags the window.
    if (button == MiniHeart && !MiniHasHeart()) continue;
    const RECT box = MiniButtonRect(button);
    if (PtInRect(&box, at)) return button;
  }
  return MiniNone;
}

void Press(MiniButton button) {
  switch (button) {
    case MiniPrevious:
      TellMainWindow(WM_MEDIA_COMMAND, MediaPrevious);
      break;
    case MiniPlayPause:
      TellMainWindow(WM_MEDIA_COMMAND, MediaPlayPause);
      break;
    case MiniNext:
      TellMainWindow(WM_MEDIA_COMMAND, MediaNext);
      break;
    case MiniHeart:
      TellMainWindow(WM_TOGGLE_CURRENT_HEART);
      break;
    case MiniFullWindow:
      TellMainWindow(WM_TOGGLE_MINI_MODE);
      break;
    case MiniClose:
      TellMainWindow(WM_END_PROGRAM);  // as the main window's close button
      break;
    case MiniNone:
      break;
  }
}

// A press beside the buttons drags the window until the button is up.
void OnPress(HWND hwnd, LPARAM lParam) {
  const MiniButton button = ButtonAt(lParam);
  if (button == MiniNone) {
    SendMessageA(hwnd, WM_SYSCOMMAND, DragWindow, 0);
    return;
  }
  Press(button);
}

void OnDoubleClick(HWND hwnd, LPARAM lParam) {
  const RECT title = MiniTitleRect();
  if (PtInRect(&title, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
    TellMainWindow(WM_TOGGLE_MINI_MODE);
    return;
  }
  // In a quick series of clicks every second press arrives as a double click; treating it as a
  // press lets two fast clicks on next skip two songs.
  OnPress(hwnd, lParam);
}

std::u16string TooltipOf(MiniButton button) {
  const Song* song = CurrentQueuedSong();
  switch (button) {
    case MiniPrevious:
      return u"上一曲";
    case MiniPlayPause:
      return Player.playing == 1 ? u"暂停" : u"播放";
    case MiniNext:
      return u"下一曲";
    case MiniHeart:
      return song && SongHearted(*song) ? u"取消喜欢" : u"喜欢";
    case MiniFullWindow:
      return u"完整模式";
    case MiniClose:
      return u"关闭";
    case MiniNone:
      break;
  }
  return u"";
}

// A new button under the cursor starts the tooltip's delay; leaving one hides its tooltip.
void SetHovered(HWND hwnd, MiniButton button) {
  // Moves within one button must not restart the tooltip's delay.
  if (button == Mini.look.hovered) return;
  if (Mini.look.hovered != MiniNone) HideTooltipIfVisible();
  Mini.look.hovered = button;
  if (button != MiniNone) StartTooltipDelay(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void OnTooltipDelay(HWND hwnd) {
  EndTooltipDelay(hwnd);
  if (Mini.look.hovered != MiniNone) ShowTooltipAtCursor(TooltipOf(Mini.look.hovered));
}

void OnMouseMove(HWND hwnd, LPARAM lParam) {
  if (!Mini.tracking) {
    TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    // One request lasts until the mouse leaves. If it fails the flag stays false and the next move
    // tries again.
    Mini.tracking = TrackMouseEvent(&track) != 0;
  }
  SetHovered(hwnd, ButtonAt(lParam));
}

// Shown, hidden or minimised: the timer follows, and a hidden window has no button under the mouse.
void OnPlaceChanged(HWND hwnd) {
  UpdateScrolling(hwnd);
  if (IsWindowVisible(hwnd)) return;
  EndTooltipDelay(hwnd);
  Mini.look.hovered = MiniNone;
  // Lets the first move after the window is shown again request a new leave message.
  Mini.tracking = false;
}

bool SetButtonCursor(HWND hwnd) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(hwnd, &at);
  // Packed like a mouse message's lParam so that ButtonAt can be shared; its sign extension
  // restores negative coordinates.
  if (ButtonAt(MAKELPARAM(at.x, at.y)) == MiniNone) return false;
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
  return true;
}

bool ControlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The main window's keys that make sense here: Space, Ctrl+M back, Ctrl+L the heart.
bool OnKey(WPARAM key, LPARAM lParam) {
  if (key == VK_SPACE) {
    // Holding Space toggles once; the repeats are consumed without effect.
    if (!(lParam & KeyRepeatBit)) PlayerTogglePause();
    return true;
  }
  // Letter keys have the uppercase character as their key code, whatever the Shift state.
  if (key == 'M' && ControlDown()) {
    TellMainWindow(WM_TOGGLE_MINI_MODE);
    return true;
  }
  if (key == 'L' && ControlDown()) {
    TellMainWindow(WM_TOGGLE_CURRENT_HEART);
    return true;
  }
  return false;
}

}  // namespace

void RefreshMiniPlayer(HWND hwnd) {
  MeasureTexts(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
}

int MiniTitleOffset() { return Mini.look.titleOffset; }
int MiniArtistOffset() { return Mini.look.artistOffset; }

LRESULT CALLBACK MiniPlayerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Clears hover, offsets and measured texts left over from an earlier window.
      Mini = MiniState{};
      return 0;
    case WM_CLOSE:
      TellMainWindow(WM_END_PROGRAM);  // Alt+F4 or the desktop's close: as its close button
      // DefWindowProcA would destroy the window here; the main window decides instead.
      return 0;
    case WM_PAINT:
      PaintMiniPlayer(hwnd, Mini.look);
      return 0;
    case WM_WINDOWPOSCHANGED:
      OnPlaceChanged(hwnd);
      // Must go on to DefWindowProcA, which produces WM_MOVE from this message; without it the
      // main window would not hear of moves.
      break;
    case WM_TIMER:
      if (wParam == MiniScrollTimer) OnScrollTick(hwnd);
      if (wParam == TooltipTimer) OnTooltipDelay(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      OnPress(hwnd, lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(hwnd, lParam);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(hwnd, lParam);
      return 0;
    case WM_MOUSELEAVE:
      Mini.tracking = false;
      SetHovered(hwnd, MiniNone);
      return 0;
    case WM_SETCURSOR:
      // TRUE keeps the hand; otherwise DefWindowProcA would put the class cursor back.
      if (SetButtonCursor(hwnd)) return TRUE;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_MOVE:
      TellMainWindow(WM_MINI_MOVED);
      return 0;
    case WM_KEYDOWN:
      if (OnKey(wParam, lParam)) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

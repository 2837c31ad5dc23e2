/*
 * Connects the desktop lyrics with the main window's messages and the kept session. The DeskLyrics
 * record is the shared state: requests act on it through ShowDeskLyrics and LockDeskLyrics, and
 * each request, even an unknown one, is answered with its on and locked bits. DeskLyricsForSession
 * copies the record out; RestoreDeskLyrics fills it again, checking place and text size.
 */
#include "app/desk_lyrics_routing.h"

#include <algorithm>

#include "app/session.h"
#include "base/app_messages.h"
#include "base/window_table.h"
#include "ui/desklyrics/desk_lyrics.h"
#include "ui/shell/window_ids.h"

namespace {

LRESULT StateBits() {
  return (DeskLyrics.on ? DeskLyricsOnBit : 0) | (DeskLyrics.locked ? DeskLyricsLockedBit : 0);
}

// Enough of the window must lie on the screen to be seen and dragged back. In 64 bits:
// the session's numbers can be anything a 32-bit integer holds.
bool OnScreen(int64_t x, int64_t y, SIZE size) {
  // A quarter of the width and half of the height must show: a window 400 wide passes at x = -300,
  // where 100 remain, and fails at -301.
  const int64_t screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int64_t visibleWidth = std::min(x + size.cx, screenWidth) - std::max<int64_t>(x, 0);
  const int64_t visibleHeight = std::min(y + size.cy, screenHeight) - std::max<int64_t>(y, 0);
  return visibleWidth >= size.cx / 4 && visibleHeight >= size.cy / 2;
}

}  // namespace

LRESULT RouteDeskLyrics(HWND, WPARAM request) {
  switch (request) {
    case DeskLyricsToggle:
      ShowDeskLyrics(!DeskLyrics.on);
      break;
    case DeskLyricsUnlock:
      if (DeskLyrics.locked) LockDeskLyrics(false);
      break;
    case DeskLyricsChanged:
      InvalidateRect(LookupWindow(ControlStripId), nullptr, TRUE);
      NoteSessionChange();
      break;
    default:
      break;
  }
  return StateBits();
}

SessionDeskLyrics DeskLyricsForSession() {
  return SessionDeskLyrics{DeskLyrics.on, DeskLyrics.locked, DeskLyrics.placed,
                           DeskLyrics.x,  DeskLyrics.y,      DeskLyrics.textSize};
}

void RestoreDeskLyrics(const SessionDeskLyrics& saved) {
  DeskLyrics.locked = saved.locked;
  // Clamped before the place is judged, since the next line measures the window at this text size.
  DeskLyrics.textSize = std::clamp(saved.textSize, DeskTextSmallest, DeskTextLargest);
  DeskLyrics.placed = saved.placed && OnScreen(saved.x, saved.y, DeskLyricsSize(DeskLyrics.textSize));
  DeskLyrics.x = DeskLyrics.placed ? saved.x : 0;
  DeskLyrics.y = DeskLyrics.placed ? saved.y : 0;
  if (saved.on) ShowDeskLyrics(true);
}

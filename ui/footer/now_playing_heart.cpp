/*
 * Paints the heart behind the title text and answers hit tests on it. DrawNowPlayingHeart stores
 * the rectangle that the click and cursor checks read later, so neither finds a heart before the
 * first paint.
 */
#include "ui/footer/now_playing_heart.h"

#include <algorithm>
#include <cstring>

#include "base/display_scale.h"
#include "player/player_commands.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "ui/shell/heart_glyph.h"

namespace {

constexpr int HeartGap = 6, HeartSide = 16;
RECT HeartPlace = {};  // where the last paint drew it, in the panel's client coordinates

// The queue's current entry counts only while its id matches the player's song; with no entry or
// another id the heart is drawn as not hearted.
bool CurrentHearted() {
  const Song* song = CurrentQueuedSong();
  return song && song->id == Player.songId && SongHearted(*song);
}

}  // namespace

void DrawNowPlayingHeart(HDC hdc, const char* title, const RECT& titleRect) {
  SIZE text = {};
  GetTextExtentPoint32A(hdc, title, static_cast<int>(std::strlen(title)), &text);
  const int side = ScaleInt(HeartSide);
  const int left = std::min<int>(titleRect.left + text.cx, titleRect.right) + ScaleInt(HeartGap);
  const int top = (titleRect.top + titleRect.bottom - side) / 2;
  HeartPlace = {left, top, left + side, top + side};
  DrawHeartGlyph(hdc, HeartPlace, CurrentHearted());
}

int NowPlayingHeartRoom() { return ScaleInt(HeartGap + HeartSide); }

bool IsOnNowPlayingHeart(int x, int y) {
  RECT near = HeartPlace;
  InflateRect(&near, ScaleInt(3), ScaleInt(3));
  // The emptiness test needs HeartPlace itself: inflating an empty rectangle would leave a live
  // square around the origin.
  return !IsRectEmpty(&HeartPlace) && PtInRect(&near, POINT{x, y});
}

bool SetNowPlayingHeartCursor(HWND panel) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(panel, &at);
  if (Player.title.empty() || !IsOnNowPlayingHeart(at.x, at.y)) return false;
  SetCursor(LoadCursorA(nullptr, IDC_HAND));
  return true;
}

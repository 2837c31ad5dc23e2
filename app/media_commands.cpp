// What the desktop's media controls ask of the player, on the GUI thread.
#include <algorithm>

#include "base/window_table.h"
#include "app/media_commands.h"
#include "base/app_messages.h"
#include "player/engine.h"
#include "player/personal_fm.h"
#include "player/play_queue.h"
#include "ui/footer/volume_panel.h"

namespace {

bool HaveSong() { return Player.songId != 0; }

void Play() {
  if (HaveSong() && Player.playing != 1) PlayerTogglePause();
}

void Pause() {
  if (HaveSong() && Player.playing == 1) PlayerTogglePause();
}

// Past the end is the next song, as the media-player interface asks.
void SeekBy(int64_t offsetMs) {
  if (!HaveSong() || Player.lengthMs <= 0) return;
  PlayerQueryPosition();
  const int64_t target = Player.positionMs + offsetMs;
  if (target > Player.lengthMs) {
    PlayNextSong();
    return;
  }
  PlayerSeek(std::max<int64_t>(target, 0));
}

void SeekTo(int64_t positionMs) {
  if (HaveSong() && positionMs >= 0 && positionMs <= Player.lengthMs) PlayerSeek(positionMs);
}

void Raise() {
  HWND main = LookupWindow(MainWindowId);
  ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
}

}  // namespace

void RunMediaCommand(WPARAM command, LPARAM argument) {
  switch (command) {
    case MediaPlay:
      Play();
      break;
    case MediaPause:
      Pause();
      break;
    case MediaPlayPause:
      if (HaveSong()) PlayerTogglePause();
      break;
    case MediaStop:
      if (HaveSong()) PlayerStop();
      break;
    case MediaNext:
      // While FM plays, next is FM's: it asks for more when none is left.
      if (FmPlaying()) {
        FmNext();
      } else {
        PlayNextSong();
      }
      break;
    case MediaPrevious:
      PlayPreviousSong();
      break;
    case MediaSeek:
      SeekBy(argument);
      break;
    case MediaSetPosition:
      SeekTo(argument);
      break;
    case MediaSetVolume:
      ApplyVolumeLevel(static_cast<int32_t>(std::clamp<LPARAM>(argument, 0, 1000)));
      break;
    case MediaRaise:
      Raise();
      break;
    case MediaQuit:
      SendMessageA(LookupWindow(MainWindowId), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
}

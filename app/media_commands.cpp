// What the desktop's media controls ask of the player, on the GUI thread.
#include <algorithm>

#include "base/window_table.h"
#include "app/media_commands.h"
#include "app/mini_routing.h"
#include "base/app_messages.h"
#include "player/player_commands.h"
#include "ui/shell/window_ids.h"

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
    PlayerNext();
    return;
  }
  PlayerSeek(std::max<int64_t>(target, 0));
}

void SeekTo(int64_t positionMs) {
  if (HaveSong() && positionMs >= 0 && positionMs <= Player.lengthMs) PlayerSeek(positionMs);
}

// Shuffle loops the playlist: a loop of None or Track ends it, Playlist keeps it.
PlayMode ModeForLoopStatus(LPARAM status) {
  if (status == LoopTrack) return PlayMode::SingleLoop;
  if (status == LoopNone) return PlayMode::InOrder;
  return CurrentPlayMode() == PlayMode::Shuffle ? PlayMode::Shuffle : PlayMode::ListLoop;
}

// Shuffle off goes on looping the list; off while not shuffling changes nothing.
PlayMode ModeForShuffle(bool on) {
  if (on) return PlayMode::Shuffle;
  return CurrentPlayMode() == PlayMode::Shuffle ? PlayMode::ListLoop : CurrentPlayMode();
}

void ShowDesktopMode(PlayMode mode) {
  if (mode != CurrentPlayMode()) SetPlayMode(mode);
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
      PlayerNext();
      break;
    case MediaPrevious:
      PlayerPrevious();
      break;
    case MediaSeek:
      SeekBy(argument);
      break;
    case MediaSetPosition:
      SeekTo(argument);
      break;
    case MediaSetVolume:
      SetVolumeLevel(static_cast<int32_t>(std::clamp<LPARAM>(argument, 0, FullVolume)));
      break;
    case MediaRaise:
      RaisePlayerWindow();
      break;
    case MediaSetLoopStatus:
      ShowDesktopMode(ModeForLoopStatus(argument));
      break;
    case MediaSetShuffle:
      ShowDesktopMode(ModeForShuffle(argument != 0));
      break;
    case MediaQuit:
      SendMessageA(LookupWindow(MainWindowId), WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
}

/*
 * Turns the player's commands into calls on the opener, the device, the queue or FM, chosen by the
 * player's current state.
 */
#include "player/player_commands.h"

#include "player/personal_fm.h"
#include "player/player_record.h"
#include "player/song_opener.h"

void PlayerPlay() {
  // Checked first: while a song is starting, play only settles how that start ends.
  if (PlayerRecord.starting) return ChooseHowTheStartEnds(1);
  if (PlayerRecord.unplayable) return;
  if (RestoredSongWaiting()) {
    // A restored song the service no longer has moves the queue on.
    if (!OpenRestoredSong()) PlayNextSong();
    return;
  }
  if (PlayerRecord.stopped) {
    PlayerPlayFrom(0);
    return;
  }
  DevicePlay();
}

void PlayerSeek(int64_t toMs) { SeekSong(toMs); }

void PlayerTogglePause() {
  if (PlayerRecord.playing == 1) {
    PlayerPause();
  } else {
    PlayerPlay();
  }
}

void PlayerNext() {
  if (FmPlaying()) {
    FmNext();
  } else {
    PlayNextSong();
  }
}

void PlayerPrevious() { PlayPreviousSong(); }

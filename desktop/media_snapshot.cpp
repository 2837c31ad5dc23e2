#include "desktop/media_snapshot.h"

#include <algorithm>
#include <glib.h>

#include "platform/win32.h"
#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player/podcasts.h"
#include "player/song_lyrics.h"
#include "player/song_opener.h"
#include "player/volume.h"

namespace {

// The song shown is the player's record, as on the player bar and the desktop
// lyrics: a bar emptied (a restored song the service lost) has no track.
int64_t ShownSongId() { return Player.song.id; }

const char* PlaybackStatus() {
  if (ShownSongId() == 0 || Player.stopped) return "Stopped";
  return Player.playing == 1 ? "Playing" : "Paused";
}

const char* LoopStatus(PlayMode mode) {
  switch (mode) {
    case PlayMode::InOrder:
      return "None";
    case PlayMode::SingleLoop:
      return "Track";
    case PlayMode::ListLoop:
    case PlayMode::Shuffle:
      break;
  }
  return "Playlist";
}

// Asked of the device, not taken from the strip, which is up to a second old;
// a song restored but not yet opened is where the session left it.
int64_t DevicePositionMs() {
  if (RestoredSongWaiting()) return Player.positionMs;
  char reply[64] = {};
  mciSendStringA((std::string("status ") + PlayerAlias + " position").c_str(), reply, sizeof reply, nullptr);
  return ReadReplyNumber(reply);
}

}  // namespace

MediaSnapshot TakeMediaSnapshot() {
  MediaSnapshot s;
  s.status = PlaybackStatus();
  s.songId = ShownSongId();
  s.volume = std::clamp(HeardVolume(), 0, FullVolume) / 1000.0;
  s.loopStatus = LoopStatus(CurrentPlayMode());
  s.shuffle = CurrentPlayMode() == PlayMode::Shuffle;
  if (s.songId == 0) return s;
  // The record keeps the service's own UTF-8 texts, which GBK may have lost.
  s.title = Player.song.title;
  s.artist = FirstArtist(Player.song);
  s.album = Player.song.album;
  s.artUrl = Player.coverUrl;
  int64_t show = 0;
  std::string guid;
  s.episode = PlayingEpisode(show, guid);
  if (s.episode) s.rate = EpisodeSpeed() / 1000.0;
  if (Lyrics.songId == s.songId) s.lyrics = Lyrics.text;
  s.lengthUs = Player.lengthMs * 1000;
  s.positionUs = DevicePositionMs() * 1000;
  s.sampledAtUs = g_get_monotonic_time();
  s.canGoNext = HasNextSong();
  s.canGoPrevious = HasPreviousSong();
  s.canPlay = s.canPause = true;
  s.canSeek = Player.lengthMs > 0;
  return s;
}

int64_t PositionAt(const MediaSnapshot& s, int64_t nowUs) {
  int64_t position = s.positionUs;
  if (s.status == "Playing")
    position += static_cast<int64_t>(static_cast<double>(nowUs - s.sampledAtUs) * s.rate);
  if (s.lengthUs > 0) position = std::min(position, s.lengthUs);
  return std::max<int64_t>(position, 0);
}

#include "player/start_song.h"

#include <cstdio>
#include <string>

#include "app/window_table.h"
#include "desktop/media_controls.h"
#include "platform/win32.h"
#include "player/engine.h"
#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/song_detail.h"

namespace {

// Repainted after a start, in this order.
constexpr int RepaintedAfterStart[] = {NowPlayingId, ControlStripId, PlaySettingsId};

// The close goes out whatever the detail request gave: the user asked for
// another song, so the previous one must not go on playing. With nothing open
// the device refuses it and nothing changes.
void ReplaceStream(int64_t songId) {
  const std::string alias = PlayerAlias;
  mciSendStringA(("close " + alias).c_str(), nullptr, 0, nullptr);
  const std::string open = "open \"" + SongStreamUrl(songId) + "\" type mpegvideo alias " + alias;
  mciSendStringA(open.c_str(), nullptr, 0, nullptr);
}

void ReadStreamVolume() {
  char reply[100] = {};
  mciSendStringA((std::string("status ") + PlayerAlias + " volume").c_str(), reply,
                 sizeof reply, nullptr);
  reply[sizeof reply - 1] = '\0';
  VolumeLevel = static_cast<int32_t>(ReadReplyNumber(reply));
}

}  // namespace

void StartSong(int64_t songId) {
  Player.songId = songId;
  Player.playing = 0;  // the progress timer keeps running until the caller plays
  Player.stopped = 0;

  const SongDetail detail = ParseSongDetail(ApiGet(SongDetailPath(songId)).text);
  Player.title = FromUtf8(detail.title.c_str());
  Player.coverUrl = detail.coverUrl;
  Player.coverData = detail.coverUrl.empty() ? std::string() : HttpGet(detail.coverUrl).text;
  Player.artist = FromUtf8(detail.artist.c_str());

  std::printf("%lld\n", static_cast<long long>(songId));
  std::fflush(stdout);

  ReplaceStream(songId);
  PlayerQueryLength();
  PlayerQueryPosition();
  ReadStreamVolume();

  for (int id : RepaintedAfterStart) InvalidateRect(LookupWindow(id), nullptr, TRUE);
  PublishPlayerState();
}

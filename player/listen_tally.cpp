#include "player/listen_tally.h"

namespace {

void FollowSong(ListenTally& tally, int64_t songId, DWORD now) {
  if (tally.songId == songId) return;
  tally = ListenTally{songId, 0, now, false};
}

bool CountOnce(ListenTally& tally) {
  if (tally.counted) return false;
  tally.counted = true;
  return true;
}

}  // namespace

void TallyResumed(ListenTally& tally, int64_t songId, DWORD now) {
  FollowSong(tally, songId, now);
  tally.lastMs = now;
}

bool TallyPlaying(ListenTally& tally, int64_t songId, DWORD now) {
  FollowSong(tally, songId, now);
  tally.heardMs += static_cast<int32_t>(now - tally.lastMs) > 0 ? now - tally.lastMs : 0;
  tally.lastMs = now;
  return tally.heardMs >= HeardAfterMs && CountOnce(tally);
}

bool TallyEnded(ListenTally& tally, int64_t songId) { return tally.songId == songId && CountOnce(tally); }

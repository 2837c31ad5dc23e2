/*
 * Measures one play of a song in two ways inside a ListenTally: clock time gives the heard mark,
 * merged position spans give the listen. FollowSong guards both, wiping the whole tally when a
 * resume or tick brings another song id or follows startOver. On a tick TallyPlaying must run
 * before TallyHeardAt, which takes no song id and adds to whatever play the tally holds.
 */
#include "player/listen_tally.h"

#include <algorithm>

namespace {

// A sample's position may run ahead of the clock by the device's own latency; more is a seek.
constexpr int64_t PositionSlackMs = 1500;

void FollowSong(ListenTally& tally, int64_t songId, DWORD now) {
  if (tally.songId == songId && !tally.startOver) return;
  tally = ListenTally{};
  tally.songId = songId;
  tally.lastMs = now;
  tally.lastSampleMs = now;
  tally.lastPositionMs = 0;  // a play starts at the song's start; a resume elsewhere is a jump
}

bool CountOnce(ListenTally& tally) {
  if (tally.counted) return false;
  tally.counted = true;
  return true;
}

// Spans stay sorted and disjoint, so replayed parts count once. Touching spans join too: 0-1000
// and 5000-6000 plus 1000-2000 become 0-2000 and 5000-6000.
void AddSpan(ListenTally& tally, int64_t from, int64_t to) {
  auto& spans = tally.spans;
  spans.emplace_back(from, to);
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<int64_t, int64_t>> merged;
  for (const auto& span : spans) {
    if (!merged.empty() && span.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, span.second);
    } else {
      merged.push_back(span);
    }
  }
  spans = std::move(merged);
}

}  // namespace

void TallyResumed(ListenTally& tally, int64_t songId, DWORD now) {
  FollowSong(tally, songId, now);
  tally.lastMs = now;
  tally.lastSampleMs = now;
}

bool TallyPlaying(ListenTally& tally, int64_t songId, DWORD now) {
  FollowSong(tally, songId, now);
  // The signed cast keeps the difference right when the 32-bit tick count wraps, and a clock that
  // seems to step back adds nothing.
  tally.heardMs += static_cast<int32_t>(now - tally.lastMs) > 0 ? now - tally.lastMs : 0;
  tally.lastMs = now;
  return tally.heardMs >= HeardAfterMs && CountOnce(tally);
}

bool TallyEnded(ListenTally& tally, int64_t songId) {
  if (tally.songId != songId) return false;
  // Playing on after the end (a seek back) is hearing it again.
  tally.startOver = true;
  return CountOnce(tally);
}

void TallyStartOver(ListenTally& tally) { tally.startOver = true; }

bool TallyNowPlaying(ListenTally& tally) {
  if (tally.nowPlayingSaid) return false;
  tally.nowPlayingSaid = true;
  return true;
}

void TallySeeked(ListenTally& tally) { tally.lastPositionMs = -1; }

bool TallyHeardAt(ListenTally& tally, int64_t positionMs, int64_t lengthMs, DWORD now) {
  const int64_t elapsed = static_cast<int32_t>(now - tally.lastSampleMs) > 0 ? now - tally.lastSampleMs : 0;
  const int64_t moved = positionMs - tally.lastPositionMs;
  // After 1000 ms a move of up to 2500 ms counts as played. A larger or backward move, or an
  // unknown last position, adds no span but still becomes the base for the next sample.
  if (tally.lastPositionMs >= 0 && moved > 0 && moved <= elapsed + PositionSlackMs)
    AddSpan(tally, tally.lastPositionMs, positionMs);
  tally.lastPositionMs = positionMs;
  tally.lastSampleMs = now;
  const int64_t threshold = ListenThresholdMs(lengthMs);
  if (threshold == 0 || tally.listenSaid || TallyHeardSpanMs(tally) < threshold) return false;
  tally.listenSaid = true;
  return true;
}

int64_t TallyHeardSpanMs(const ListenTally& tally) {
  int64_t heard = 0;
  for (const auto& [from, to] : tally.spans) heard += to - from;
  return heard;
}

// 200000 ms needs 100000; from 480000 ms on the cap of 240000 holds. An unknown length of 0 gives
// 0, so no listen.
int64_t ListenThresholdMs(int64_t lengthMs) {
  if (lengthMs < ListenShortestSongMs) return 0;
  return std::min(lengthMs / 2, ListenAfterAtMostMs);
}

// How long the current song has really been heard: playing time on the
// clock, not positions, so seeking forward or back neither adds nor takes.
// Beside it the listening server's rule: the positions heard, each once.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>
#include "platform/win32_types.h"

// A song counts as heard after this much playing time, or when it plays to its end.
constexpr int64_t HeardAfterMs = 10000;
// A listen for the listening server: half the song or four minutes heard, whichever comes first;
// shorter songs are never sent.
constexpr int64_t ListenAfterAtMostMs = 240000;
constexpr int64_t ListenShortestSongMs = 30000;

struct ListenTally {
  int64_t songId = 0;
  int64_t heardMs = 0;
  DWORD lastMs = 0;  // the clock at the last sample while playing
  bool counted = false;
  // The listening server's rule, for this play of the song.
  bool startOver = false;  // the next resume begins a new play, even of the same song
  bool nowPlayingSaid = false;
  bool listenSaid = false;
  int64_t lastPositionMs = -1;  // where the last sample found the song; -1 when not known
  DWORD lastSampleMs = 0;
  std::vector<std::pair<int64_t, int64_t>> spans;  // positions heard, merged, in order
};

// Playing starts or resumes at `now`: the time before it was not heard.
void TallyResumed(ListenTally& tally, int64_t songId, DWORD now);
// A sample while playing; true the one time the song becomes heard.
bool TallyPlaying(ListenTally& tally, int64_t songId, DWORD now);
// The song played to its end; true if that made it heard.
bool TallyEnded(ListenTally& tally, int64_t songId);

// A song starts (again, by a repeat or previous): the next resume is a new play.
void TallyStartOver(ListenTally& tally);
// True the first time this play is heard (after TallyResumed): it is playing now.
bool TallyNowPlaying(ListenTally& tally);
// The position jumped: what lies between was not heard.
void TallySeeked(ListenTally& tally);
// A sample of the position while playing, after TallyPlaying; true the one time this play
// becomes a listen.
bool TallyHeardAt(ListenTally& tally, int64_t positionMs, int64_t lengthMs, DWORD now);
// The positions heard in this play, each counted once.
int64_t TallyHeardSpanMs(const ListenTally& tally);
// How much must be heard for a listen; 0 when a song of that length is never one.
int64_t ListenThresholdMs(int64_t lengthMs);

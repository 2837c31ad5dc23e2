// How long the current song has really been heard: playing time on the
// clock, not positions, so seeking forward or back neither adds nor takes.
#pragma once
#include <cstdint>
#include "platform/win32_types.h"

// A song counts as heard after this much playing time, or when it plays to its end.
constexpr int64_t HeardAfterMs = 10000;

struct ListenTally {
  int64_t songId = 0;
  int64_t heardMs = 0;
  DWORD lastMs = 0;  // the clock at the last sample while playing
  bool counted = false;
};

// Playing starts or resumes at `now`: the time before it was not heard.
void TallyResumed(ListenTally& tally, int64_t songId, DWORD now);
// A sample while playing; true the one time the song becomes heard.
bool TallyPlaying(ListenTally& tally, int64_t songId, DWORD now);
// The song played to its end; true if that made it heard.
bool TallyEnded(ListenTally& tally, int64_t songId);

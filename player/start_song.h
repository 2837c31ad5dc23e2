// Song start: the detail request, the now-playing record, the cover, and the
// song's stream opened under "now_mp3". Playback itself is started by the
// caller with PlayerPlay.
#pragma once
#include <cstdint>

void StartSong(int64_t songId);

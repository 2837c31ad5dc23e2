// The player's state as the media controls show it: a plain copy made on the
// GUI thread and owned by the bus thread once handed over.
#pragma once
#include <cstdint>
#include <string>

struct MediaSnapshot {
  std::string status = "Stopped";            // "Playing", "Paused" or "Stopped"
  int64_t songId = 0;                        // 0: no song
  std::string title, artist, album, artUrl;  // UTF-8
  std::string lyrics;                        // UTF-8 lines, empty when none
  int64_t lengthUs = 0;
  int64_t positionUs = 0;
  int64_t sampledAtUs = 0;  // monotonic time the position was read at
  double volume = 0;        // 0.0 to 1.0
  bool canGoNext = false, canGoPrevious = false, canPlay = false, canPause = false, canSeek = false;
  uint64_t seeks = 0;               // grows with every jump of the position
  std::string loopStatus = "None";  // "None", "Playlist" or "Track"; shuffle loops the playlist
  bool shuffle = false;
  double rate = 1.0;  // a podcast episode's speed; songs play at 1.0
  bool episode = false;
};

// GUI thread: the state of the player now.
MediaSnapshot TakeMediaSnapshot();
// The position at monotonic time `nowUs`, moving on while playing.
int64_t PositionAt(const MediaSnapshot& snapshot, int64_t nowUs);

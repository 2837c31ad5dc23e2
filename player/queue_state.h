// The play queue's record: the songs a double click made the queue, and the one playing.
#pragma once
#include <cstdint>
#include <vector>
#include "service/song.h"

struct PlayQueueState {
  std::vector<Song> songs;  // empty until the first double click or "play all"
  int32_t current = -1;     // index of the song started last; -1 with no queue
  bool fm = false;          // the queue is the personal FM's songs, refilled as they play
  // The playing song was taken out of the queue: it plays on and `current`
  // is the song that follows it.
  bool currentRemoved = false;
  // One podcast episode alone: nothing follows it, whatever the mode.
  bool alone = false;
};

// The `service` of a podcast episode's Song record.
constexpr char PodcastService[] = "podcast";

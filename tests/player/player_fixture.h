// The player as its tests find it: its mailbox open, and a record of the
// events it announced.
#pragma once
#include <vector>
#include "player/player_commands.h"

namespace test_fixture {

inline std::vector<PlayerEvents>& Announced() {
  static std::vector<PlayerEvents> log;
  return log;
}

inline void RecordAnnounced(PlayerEvents events) { Announced().push_back(events); }

// How many announcements carried any of `events`.
inline int CountAnnounced(PlayerEvents events) {
  int n = 0;
  for (PlayerEvents e : Announced()) n += (e & events) != 0;
  return n;
}

inline void ListenToThePlayer() {
  StartPlayer();
  Announced().clear();
  SubscribePlayer(~PlayerEvents{0}, RecordAnnounced);
}

inline Song SongWithId(int64_t id) {
  Song song;
  song.id = id;
  return song;
}

}  // namespace test_fixture

// The play modes' rules on their own: which song follows an event in each
// mode, and the shuffle's order and history.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "player/play_modes.h"

namespace {

// Tests the rules that choose the next song, on list indexes alone, with no player or stream.
// Rules builds a seeded queue, NextSongIndex answers an event with an index or NoSong, and Follow
// makes that answer the current song. The table tests take a new queue for each question, while
// the shuffle tests keep one queue through many events, because its order and history are what
// they check. Fixed seeds make each run draw the same numbers.
const char* Name(PlayMode mode) {
  // Indexed by the enum's value, so the names must stand in the order of the enumerators.
  static const char* names[] = {"in order", "list loop", "single loop", "shuffle"};
  return names[static_cast<int>(mode)];
}
const char* Name(PlayEvent event) {
  static const char* names[] = {"song ended", "next", "previous"};
  return names[static_cast<int>(event)];
}

QueueRules Rules(PlayMode mode, int32_t count, int32_t current, uint32_t seed = 1) {
  QueueRules rules;
  // Seed and mode are set before StartQueue, so that a shuffle order drawn there comes from this
  // seed.
  rules.random.seed(seed);
  rules.mode = mode;
  StartQueue(rules, count, current);
  return rules;
}

// Moves the rules on as the queue does: the chosen song becomes current.
int32_t Follow(QueueRules& rules, PlayEvent event) {
  const int32_t next = NextSongIndex(rules, event);
  // NoSong leaves the current song as it was, so the index never becomes NoSong by running off an
  // end.
  if (next != NoSong) rules.current = next;
  return next;
}

TEST(PlayModes, ListModesTable) {
  using enum PlayMode;
  using enum PlayEvent;
  // In the single loop an ended song repeats (1 gives 1), but the buttons move and wrap as in the
  // list loop (next on 2 of 3 gives 0). Shuffle appears only with one song or none, where the
  // answer does not depend on the seed.
  struct Case {
    PlayMode mode;
    int32_t count, current;
    PlayEvent event;
    int32_t next;  // NoSong: the player stops, or the button does nothing
  } cases[] = {
      {InOrder, 3, 1, SongEnded, 2},
      {InOrder, 3, 2, SongEnded, NoSong},
      {InOrder, 3, 2, NextPressed, NoSong},
      {InOrder, 3, 0, NextPressed, 1},
      {InOrder, 3, 0, PreviousPressed, NoSong},
      {InOrder, 3, 2, PreviousPressed, 1},
      {InOrder, 1, 0, SongEnded, NoSong},
      {ListLoop, 3, 1, SongEnded, 2},
      {ListLoop, 3, 2, SongEnded, 0},
      {ListLoop, 3, 2, NextPressed, 0},
      {ListLoop, 3, 0, PreviousPressed, 2},
      {ListLoop, 3, 1, PreviousPressed, 0},
      {ListLoop, 1, 0, SongEnded, 0},
      {SingleLoop, 3, 1, SongEnded, 1},
      {SingleLoop, 3, 2, SongEnded, 2},
      {SingleLoop, 3, 1, NextPressed, 2},
      {SingleLoop, 3, 2, NextPressed, 0},
      {SingleLoop, 3, 0, PreviousPressed, 2},
      {Shuffle, 1, 0, SongEnded, 0},
      {Shuffle, 1, 0, NextPressed, 0},
      {Shuffle, 1, 0, PreviousPressed, 0},
      {InOrder, 0, -1, NextPressed, NoSong},
      {Shuffle, 0, -1, SongEnded, NoSong},
  };
  for (const Case& c : cases) {
    QueueRules rules = Rules(c.mode, c.count, c.current);
    EXPECT_EQ(NextSongIndex(rules, c.event), c.next)
        << Name(c.mode) << ", " << Name(c.event) << " at song " << c.current << " of " << c.count;
  }
}

// The media controls' "can go" at the ends: true wherever a press moves.
TEST(PlayModes, CanGoAtTheEndsOnlyInTheLoopingModes) {
  for (PlayMode mode : {PlayMode::InOrder, PlayMode::ListLoop, PlayMode::SingleLoop, PlayMode::Shuffle}) {
    // In order is the one mode with ends; the other three wrap, so a press moves even on the
    // outermost song.
    const bool loops = mode != PlayMode::InOrder;
    EXPECT_EQ(CanGoNext(Rules(mode, 3, 2)), loops) << Name(mode) << ": next on the last song";
    EXPECT_EQ(CanGoPrevious(Rules(mode, 3, 0)), loops) << Name(mode) << ": previous on the first song";
    EXPECT_TRUE(CanGoNext(Rules(mode, 3, 1))) << Name(mode);
    // A count of 0 with current -1 is the empty queue, where even the looping modes have nowhere
    // to go.
    EXPECT_FALSE(CanGoNext(Rules(mode, 0, -1))) << Name(mode) << ": no queue";
  }
}

TEST(PlayModes, TheButtonCyclesThroughTheFourModes) {
  PlayMode mode = PlayMode::InOrder;
  std::vector<PlayMode> seen;
  // Each press starts from the mode the last one gave; the fourth must be back at InOrder, which
  // closes the circle.
  for (int k = 0; k < 4; ++k) seen.push_back(mode = NextMode(mode));
  EXPECT_EQ(seen, (std::vector<PlayMode>{PlayMode::ListLoop, PlayMode::SingleLoop, PlayMode::Shuffle,
                                         PlayMode::InOrder}));
}

// Over many draws: an order starts with the current song, holds every song
// once, and the next order never starts with the song that just ended.
TEST(PlayModes, ShuffleHoldsEverySongOncePerOrder) {
  constexpr int32_t Count = 5;
  // With five songs, an unguarded draw would repeat the ended song about once in five, so 300
  // seeds with two seams each would show it.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    QueueRules rules = Rules(PlayMode::Shuffle, Count, 3, seed);
    std::vector<int32_t> heard = {3};
    // Song 3 is already heard, so 3 * 5 - 1 = 14 more make 15, exactly three orders of five.
    for (int k = 0; k < 3 * Count - 1; ++k) heard.push_back(Follow(rules, PlayEvent::SongEnded));
    for (int order = 0; order < 3; ++order) {
      // Order 1 is heard[5] to heard[9]; a set drops duplicates, so it has five members only if no
      // song repeats.
      std::set<int32_t> songs(heard.begin() + order * Count, heard.begin() + (order + 1) * Count);
      ASSERT_EQ(songs.size(), size_t(Count)) << "order " << order << " repeats a song (seed " << seed << ")";
      if (order > 0) {
        // The seam between two orders: for order 1, heard[5] against heard[4].
        ASSERT_NE(heard[order * Count], heard[order * Count - 1])
            << "a new order started with the song that just ended (seed " << seed << ")";
      }
    }
  }
}

// Previous walks back along what played, next forward along it again, then on
// along the order; before the first song heard it loops back along the order.
TEST(PlayModes, ShufflePreviousGoesBackAlongWhatPlayed) {
  QueueRules rules = Rules(PlayMode::Shuffle, 6, 2, 7);
  std::vector<int32_t> heard = {2};
  heard.push_back(Follow(rules, PlayEvent::SongEnded));
  heard.push_back(Follow(rules, PlayEvent::NextPressed));
  heard.push_back(Follow(rules, PlayEvent::SongEnded));
  // A copy taken before walking back, with four of the six songs heard, so order[4] and order[5]
  // are still to come.
  const std::vector<int32_t> order = rules.shuffle.order;
  EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + 4), heard) << "heard is the order";

  // The current song is heard[3] here, so the first step back gives heard[2].
  EXPECT_EQ(Follow(rules, PlayEvent::PreviousPressed), heard[2]);
  EXPECT_EQ(Follow(rules, PlayEvent::PreviousPressed), heard[1]);
  EXPECT_EQ(Follow(rules, PlayEvent::NextPressed), heard[2]) << "next after going back";
  EXPECT_EQ(Follow(rules, PlayEvent::NextPressed), heard[3]);
  EXPECT_EQ(Follow(rules, PlayEvent::NextPressed), order[4]) << "then on along the order";
  // From order[4], four steps back reach the song the queue started with.
  for (int k = 0; k < 4; ++k) Follow(rules, PlayEvent::PreviousPressed);
  EXPECT_EQ(rules.current, heard[0]);
  EXPECT_EQ(Follow(rules, PlayEvent::PreviousPressed), order[5]) << "before the first: the order's last";
}

TEST(PlayModes, PlayAllInShuffleStartsANewOrderAtItsFirstSong) {
  QueueRules rules;
  rules.mode = PlayMode::Shuffle;
  std::set<int32_t> firsts;
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    // The same rules are used again with a new seed, so each round draws its own order.
    rules.random.seed(seed);
    const int32_t first = StartQueueFromTop(rules, 8);
    EXPECT_EQ(first, rules.shuffle.order.front());
    firsts.insert(first);
  }
  // With eight songs, 50 draws that all begin alike are next to impossible unless the start is
  // fixed.
  EXPECT_GT(firsts.size(), 1u) << "play all in shuffle always began with the same song";
  rules.mode = PlayMode::ListLoop;
  EXPECT_EQ(StartQueueFromTop(rules, 8), 0) << "outside shuffle play all starts at the top";
}

TEST(PlayModes, LeavingShuffleGoesOnInListOrderFromTheCurrentSong) {
  QueueRules rules = Rules(PlayMode::Shuffle, 6, 0, 3);
  Follow(rules, PlayEvent::SongEnded);
  Follow(rules, PlayEvent::SongEnded);
  // Which song this is depends on the seed, so the expected values below are worked out from it.
  const int32_t current = rules.current;
  ChangeMode(rules, PlayMode::ListLoop);
  EXPECT_EQ(rules.current, current);
  // Asked without Follow, so the current song stays and the new shuffle below can be checked
  // against it. The remainder covers the last song: 5 is followed by 0.
  EXPECT_EQ(NextSongIndex(rules, PlayEvent::NextPressed), (current + 1) % 6);
  ChangeMode(rules, PlayMode::Shuffle);
  EXPECT_EQ(rules.shuffle.order.front(), current) << "a new order starts with the current song";
}

}  // namespace

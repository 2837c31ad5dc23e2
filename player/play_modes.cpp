/*
 * Works out which queue index follows a song's end or a press of next or previous. The other modes
 * step arithmetically from the current index, while shuffle walks a drawn permutation and a
 * history of what played. A step leaves `current` alone, so the caller must store the result
 * before asking again. Making a queue or changing the mode throws the shuffle state away, and an
 * order that no longer fits is redrawn at the next step.
 */
#include "player/play_modes.h"

#include <algorithm>
#include <utility>

namespace {

bool Looping(PlayMode mode) { return mode != PlayMode::InOrder; }

// Every index once, `first` first (NoSong: any first but `avoid`, when the
// queue holds more than one song).
std::vector<int32_t> DrawOrder(QueueRules& rules, int32_t first, int32_t avoid) {
  std::vector<int32_t> order(rules.count);
  for (int32_t k = 0; k < rules.count; ++k) order[k] = k;
  std::shuffle(order.begin(), order.end(), rules.random);
  if (first != NoSong) {
    // `first` must be an index below the count, so that the search finds it.
    std::iter_swap(order.begin(), std::find(order.begin(), order.end(), first));
  } else if (rules.count > 1 && order.front() == avoid) {
    // A place from 1 up puts another song in front: for order 2 0 1 with 2 to avoid, a pick of 1
    // gives 0 2 1.
    std::uniform_int_distribution<int32_t> pick(1, rules.count - 1);
    std::swap(order.front(), order[pick(rules.random)]);
  }
  return order;
}

void BeginShuffle(QueueRules& rules, int32_t first) {
  ShuffleState& s = rules.shuffle;
  s.order = DrawOrder(rules, first, NoSong);
  s.orderAt = 0;
  s.played = {s.order.front()};
  s.playedAt = 0;
}

// The order is used up: a new one, never starting with the song just heard.
int32_t ShuffleForward(QueueRules& rules) {
  ShuffleState& s = rules.shuffle;
  // After going back, forward replays the history; the order advances once that is used up.
  if (s.playedAt + 1 < static_cast<int32_t>(s.played.size())) return s.played[++s.playedAt];
  if (s.orderAt + 1 >= static_cast<int32_t>(s.order.size())) {
    s.order = DrawOrder(rules, NoSong, rules.current);
    s.orderAt = 0;
  } else {
    ++s.orderAt;
  }
  s.played.push_back(s.order[s.orderAt]);
  s.playedAt = static_cast<int32_t>(s.played.size()) - 1;
  return s.order[s.orderAt];
}

// Back along what played; before the first of it, to the song before that
// one in the order, as the list loop goes back along the list.
int32_t ShuffleBack(QueueRules& rules) {
  ShuffleState& s = rules.shuffle;
  if (s.playedAt > 0) return s.played[--s.playedAt];
  const int32_t n = static_cast<int32_t>(s.order.size());
  const auto at = std::find(s.order.begin(), s.order.end(), s.played.front()) - s.order.begin();
  const int32_t before = s.order[(at + n - 1) % n];
  // `playedAt` stays 0 and now names the inserted song, so forward returns to the one just left.
  // For the order's first song, `before` wraps to its last.
  s.played.insert(s.played.begin(), before);
  return before;
}

// False before a shuffle begins and when the queue's length differs from the order's; only lengths
// are compared.
bool ShuffleReady(const QueueRules& rules) {
  return static_cast<int32_t>(rules.shuffle.order.size()) == rules.count && rules.shuffle.playedAt >= 0;
}

int32_t Step(const QueueRules& rules, int32_t by) {
  const int32_t to = rules.current + by;
  if (to >= 0 && to < rules.count) return to;
  if (!Looping(rules.mode)) return NoSong;
  // Adding the count avoids a negative remainder: in a queue of 5, -1 gives 4 and 5 gives 0.
  return (to + rules.count) % rules.count;
}

}  // namespace

int32_t NextSongIndex(QueueRules& rules, PlayEvent event) {
  if (rules.count <= 0 || rules.current < 0) return NoSong;
  // Only a song that played out repeats; next and previous step as in the list loop.
  if (rules.mode == PlayMode::SingleLoop && event == PlayEvent::SongEnded) return rules.current;
  if (rules.mode == PlayMode::Shuffle) {
    if (!ShuffleReady(rules)) BeginShuffle(rules, rules.current);
    return event == PlayEvent::PreviousPressed ? ShuffleBack(rules) : ShuffleForward(rules);
  }
  return Step(rules, event == PlayEvent::PreviousPressed ? -1 : 1);
}

bool CanGoNext(const QueueRules& rules) {
  if (rules.count <= 0 || rules.current < 0) return false;
  return Looping(rules.mode) || rules.current + 1 < rules.count;
}

bool CanGoPrevious(const QueueRules& rules) {
  if (rules.count <= 0 || rules.current < 0) return false;
  return Looping(rules.mode) || rules.current > 0;
}

void StartQueue(QueueRules& rules, int32_t count, int32_t current) {
  rules.count = count;
  rules.current = current;
  rules.shuffle = ShuffleState{};
  if (rules.mode == PlayMode::Shuffle && count > 0) BeginShuffle(rules, current);
}

int32_t StartQueueFromTop(QueueRules& rules, int32_t count) {
  rules.count = count;
  rules.shuffle = ShuffleState{};
  rules.current = count > 0 ? 0 : -1;
  if (rules.mode == PlayMode::Shuffle && count > 0) {
    // With NoSong to avoid, no index matches, so any song may come first.
    rules.shuffle.order = DrawOrder(rules, NoSong, NoSong);
    rules.shuffle.played = {rules.shuffle.order.front()};
    rules.shuffle.playedAt = 0;
    rules.current = rules.shuffle.order.front();
  }
  return rules.current;
}

void ChangeMode(QueueRules& rules, PlayMode mode) {
  rules.mode = mode;
  rules.shuffle = ShuffleState{};
  if (mode == PlayMode::Shuffle && rules.count > 0 && rules.current >= 0) BeginShuffle(rules, rules.current);
}

PlayMode NextMode(PlayMode mode) {
  return static_cast<PlayMode>((static_cast<int32_t>(mode) + 1) % PlayModeCount);
}

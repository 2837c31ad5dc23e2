// The play modes and their rules: which song of the queue follows an event,
// or none (the player stops there, or the button does nothing). Pure rules on
// indices, so the queue and the tests share them; no stream, no window.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

enum class PlayMode : int32_t { InOrder = 0, ListLoop = 1, SingleLoop = 2, Shuffle = 3 };
constexpr int32_t PlayModeCount = 4;

enum class PlayEvent { SongEnded, NextPressed, PreviousPressed };

constexpr int32_t NoSong = -1;

// Shuffle keeps the order it draws and the songs actually played, so previous
// goes back along what was heard and next forward along the order.
struct ShuffleState {
  std::vector<int32_t> order;   // every queue index once, starting with the song it was drawn for
  int32_t orderAt = 0;          // where in `order` the current song is
  std::vector<int32_t> played;  // queue indices in the order they played
  int32_t playedAt = -1;        // the current song's place in `played`
};

struct QueueRules {
  PlayMode mode = PlayMode::InOrder;
  int32_t count = 0;     // songs in the queue
  int32_t current = -1;  // index of the current song
  ShuffleState shuffle;
  std::mt19937 random{std::random_device{}()};
};

// The song after `event`, NoSong for none. Moves the shuffle's order and
// history along; `current` itself is the caller's to set.
int32_t NextSongIndex(QueueRules& rules, PlayEvent event);
// Without moving anything: whether next / previous would reach a song.
bool CanGoNext(const QueueRules& rules);
bool CanGoPrevious(const QueueRules& rules);

// A queue just made, its song `current` chosen (a double click).
void StartQueue(QueueRules& rules, int32_t count, int32_t current);
// A queue just made for "play all": the first song to play. In shuffle it is
// the first of a new order, else the first of the list.
int32_t StartQueueFromTop(QueueRules& rules, int32_t count);
// Changing the mode keeps the current song; entering shuffle draws an order
// that starts with it, leaving it goes on in list order from it.
void ChangeMode(QueueRules& rules, PlayMode mode);
PlayMode NextMode(PlayMode mode);  // the button's cycle

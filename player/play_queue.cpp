#include "player/play_queue.h"

#include <algorithm>
#include <utility>

#include "base/window_table.h"
#include "player/engine.h"
#include "player/next_song.h"
#include "player/player_events.h"
#include "player/start_song.h"
#include "service/search.h"

PlayQueueState PlayQueue;

namespace {

// The mode and the shuffle's order; the queue's size and current song are
// taken from PlayQueue at each decision.
QueueRules Rules;
int FailuresInRow = 0;

bool InQueue(int32_t index) { return index >= 0 && index < static_cast<int32_t>(PlayQueue.songs.size()); }

// Exactly what a double click on the song's row does; `tracedRow` as StartSong takes it.
void PlayQueued(int32_t index, int tracedRow = 0) {
  KillTimer(LookupWindow(ControlStripId), SkipFailedTimer);
  PlayQueue.current = index;
  PlayQueue.currentRemoved = false;
  StartSong(PlayQueue.songs[index].id, tracedRow);
}

QueueRules& SyncedRules() {
  Rules.count = static_cast<int32_t>(PlayQueue.songs.size());
  Rules.current = PlayQueue.current;
  return Rules;
}

// The playing song left the queue: `current` already names the one after it.
int32_t SongAfterRemoved(PlayEvent event) {
  const int32_t count = static_cast<int32_t>(PlayQueue.songs.size());
  if (count == 0) return NoSong;
  if (event == PlayEvent::PreviousPressed) return PlayQueue.current > 0 ? PlayQueue.current - 1 : NoSong;
  if (PlayQueue.current < count) return PlayQueue.current;
  return Rules.mode == PlayMode::InOrder ? NoSong : 0;
}

// The one place that decides which song follows: the end of a song, next and
// previous all ask it. NoSong: none follows.
// While FM plays its songs go in order whatever the mode, which waits for FM to end.
int32_t ChooseNextSongWith(QueueRules& rules, PlayEvent event) {
  if (PlayQueue.currentRemoved) return SongAfterRemoved(event);
  if (!PlayQueue.fm) return NextSongIndex(rules, event);
  QueueRules inOrder = rules;
  inOrder.mode = PlayMode::InOrder;
  return NextSongIndex(inOrder, event);
}

int32_t ChooseNextSong(PlayEvent event) { return ChooseNextSongWith(SyncedRules(), event); }

// A cleared queue leaves the song playing; 单曲循环 repeats it still.
bool RepeatsWithoutQueue() {
  return PlayQueue.songs.empty() && !PlayQueue.fm && Rules.mode == PlayMode::SingleLoop && Player.songId != 0;
}

void CALLBACK SkipFailedSong(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  if (SongStarting()) return;
  // A failed song is passed over in every mode, never repeated.
  const int32_t next = ChooseNextSong(PlayEvent::NextPressed);
  if (InQueue(next)) PlayQueued(next);
}

}  // namespace

// Rows without a song id cannot be played and are left out; "play all"
// (key 0 with no row) starts where the mode's order starts.
void PlayFromResults(int32_t key, int tracedRow) {
  if (key < 0 || key >= ResultCount) return;
  PlayQueueState queue;
  for (int32_t k = 0; k < ResultCount; ++k) {
    const ResultRow& row = SearchResults[k];
    if (row.songId == 0) continue;
    if (k >= key && queue.current < 0) queue.current = static_cast<int32_t>(queue.songs.size());
    queue.songs.push_back(row.song);
  }
  if (queue.current < 0) return;
  const int32_t count = static_cast<int32_t>(queue.songs.size());
  PlayQueue = std::move(queue);
  if (key == 0 && tracedRow == 0) {
    PlayQueue.current = StartQueueFromTop(Rules, count);
  } else {
    StartQueue(Rules, count, PlayQueue.current);
  }
  FailuresInRow = 0;
  PlayQueued(PlayQueue.current, tracedRow);
}

bool HasNextSong() { return CanGoNext(SyncedRules()); }
bool HasPreviousSong() { return CanGoPrevious(SyncedRules()); }

const Song* CurrentQueuedSong() {
  if (PlayQueue.currentRemoved) return nullptr;
  return InQueue(PlayQueue.current) ? &PlayQueue.songs[PlayQueue.current] : nullptr;
}

// In shuffle a jump keeps the order the panel shows and goes on from the song chosen.
static bool JumpInShuffle(int32_t index) {
  ShuffleState& s = Rules.shuffle;
  if (CurrentPlayMode() != PlayMode::Shuffle || s.order.size() != PlayQueue.songs.size()) return false;
  const auto at = std::find(s.order.begin(), s.order.end(), index);
  if (at == s.order.end()) return false;
  s.orderAt = static_cast<int32_t>(at - s.order.begin());
  s.played.resize(std::max(0, s.playedAt + 1));
  s.played.push_back(index);
  s.playedAt = static_cast<int32_t>(s.played.size()) - 1;
  return true;
}

void JumpToQueued(int32_t index) {
  if (!InQueue(index)) return;
  if (!PlayQueue.fm && !JumpInShuffle(index))
    StartQueue(Rules, static_cast<int32_t>(PlayQueue.songs.size()), index);
  FailuresInRow = 0;
  PlayQueued(index);
}

std::vector<int32_t> QueuePlayOrder() {
  const int32_t count = static_cast<int32_t>(PlayQueue.songs.size());
  if (CurrentPlayMode() == PlayMode::Shuffle && static_cast<int32_t>(Rules.shuffle.order.size()) == count) {
    return Rules.shuffle.order;
  }
  std::vector<int32_t> order(count);
  for (int32_t k = 0; k < count; ++k) order[k] = k;
  return order;
}

void QueueEdited() {
  CancelNextSong();
  const int32_t count = static_cast<int32_t>(PlayQueue.songs.size());
  if (!PlayQueue.fm && Rules.mode == PlayMode::Shuffle && !PlayQueue.currentRemoved &&
      InQueue(PlayQueue.current)) {
    StartQueue(Rules, count, PlayQueue.current);
  }
  NotifyPlayerChanged();
}

void PlayNextSong() {
  const int32_t next = ChooseNextSong(PlayEvent::NextPressed);
  if (InQueue(next)) PlayQueued(next);
}

void PlayPreviousSong() {
  if (!CurrentQueuedSong() || PlayQueue.fm) return;
  PlayerQueryPosition();
  if (Player.positionMs > RestartAfterMs) {
    PlayerSeek(0);
  } else if (const int32_t previous = ChooseNextSong(PlayEvent::PreviousPressed); InQueue(previous)) {
    PlayQueued(previous);
  }
}

bool PeekSongAfterEnd(int32_t& index, int64_t& songId) {
  if (RepeatsWithoutQueue()) {
    index = NoSong;
    songId = Player.songId;
    return true;
  }
  QueueRules copy = SyncedRules();
  index = ChooseNextSongWith(copy, PlayEvent::SongEnded);
  if (!InQueue(index)) return false;
  songId = PlayQueue.songs[index].id;
  return true;
}

void AdvanceToPreparedSong(int32_t index) {
  if (!InQueue(index)) return;
  ChooseNextSong(PlayEvent::SongEnded);
  KillTimer(LookupWindow(ControlStripId), SkipFailedTimer);
  PlayQueue.current = index;
  PlayQueue.currentRemoved = false;
  FailuresInRow = 0;
}

void OnSongEnded() {
  if (RepeatsWithoutQueue()) {
    StartSong(Player.songId, 0);
    return;
  }
  const int32_t next = ChooseNextSong(PlayEvent::SongEnded);
  if (InQueue(next)) {
    PlayQueued(next);
  } else {
    PlayerStop();
  }
}

PlayMode CurrentPlayMode() { return PlayQueue.fm ? PlayMode::InOrder : Rules.mode; }

void SetPlayMode(PlayMode mode) {
  if (PlayQueue.fm) return;
  CancelNextSong();
  ChangeMode(SyncedRules(), mode);
  NotifyPlayerChanged();
}

void RestoreQueue(std::vector<Song> songs, int32_t current) {
  PlayQueue.songs = std::move(songs);
  PlayQueue.current = InQueue(current) ? current : (PlayQueue.songs.empty() ? -1 : 0);
  StartQueue(Rules, static_cast<int32_t>(PlayQueue.songs.size()), PlayQueue.current);
}

void OnSongOpened() { FailuresInRow = 0; }

void OnSongFailed() {
  if (!CurrentQueuedSong() || ++FailuresInRow >= MaxFailuresInRow) return;
  SetTimer(LookupWindow(ControlStripId), SkipFailedTimer, SkipFailedDelayMs, SkipFailedSong);
}

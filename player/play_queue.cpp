#include "player/play_queue.h"

#include <utility>

#include "player/engine.h"
#include "player/start_song.h"
#include "service/search.h"

PlayQueueState PlayQueue;

namespace {

bool InQueue(int32_t index) { return index >= 0 && index < static_cast<int32_t>(PlayQueue.songs.size()); }

// Exactly what a double click on the song's row does; `tracedRow` as StartSong takes it.
void PlayQueued(int32_t index, int tracedRow = 0) {
  PlayQueue.current = index;
  StartSong(PlayQueue.songs[index].id, tracedRow);
}

}  // namespace

// Rows without a song id cannot be played and are left out.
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
  PlayQueue = std::move(queue);
  PlayQueued(PlayQueue.current, tracedRow);
}

bool HasNextSong() { return InQueue(PlayQueue.current + 1); }
bool HasPreviousSong() { return InQueue(PlayQueue.current - 1); }

const Song* CurrentQueuedSong() {
  return InQueue(PlayQueue.current) ? &PlayQueue.songs[PlayQueue.current] : nullptr;
}

void PlayNextSong() {
  if (HasNextSong()) PlayQueued(PlayQueue.current + 1);
}

void PlayPreviousSong() {
  if (!CurrentQueuedSong() || PlayQueue.fm) return;
  PlayerQueryPosition();
  if (Player.positionMs > RestartAfterMs) {
    PlayerSeek(0);
  } else if (HasPreviousSong()) {
    PlayQueued(PlayQueue.current - 1);
  }
}

void OnSongEnded() {
  if (HasNextSong()) {
    PlayQueued(PlayQueue.current + 1);
  } else {
    PlayerStop();
  }
}

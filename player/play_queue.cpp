#include "player/play_queue.h"

#include <utility>

#include "base/window_table.h"
#include "player/engine.h"
#include "player/start_song.h"
#include "service/search.h"

PlayQueueState PlayQueue;

namespace {

int FailuresInRow = 0;

bool InQueue(int32_t index) { return index >= 0 && index < static_cast<int32_t>(PlayQueue.songs.size()); }

// Exactly what a double click on the song's row does; `tracedRow` as StartSong takes it.
void PlayQueued(int32_t index, int tracedRow = 0) {
  KillTimer(LookupWindow(ControlStripId), SkipFailedTimer);
  PlayQueue.current = index;
  StartSong(PlayQueue.songs[index].id, tracedRow);
}

// The one place that says which song comes after the current one; -1 for none.
int32_t NextQueuedIndex() { return InQueue(PlayQueue.current + 1) ? PlayQueue.current + 1 : -1; }

void CALLBACK SkipFailedSong(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  if (!SongStarting() && NextQueuedIndex() >= 0) PlayQueued(NextQueuedIndex());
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
  FailuresInRow = 0;
  PlayQueued(PlayQueue.current, tracedRow);
}

bool HasNextSong() { return NextQueuedIndex() >= 0; }
bool HasPreviousSong() { return InQueue(PlayQueue.current - 1); }

const Song* CurrentQueuedSong() {
  return InQueue(PlayQueue.current) ? &PlayQueue.songs[PlayQueue.current] : nullptr;
}

void PlayNextSong() {
  if (HasNextSong()) PlayQueued(NextQueuedIndex());
}

void PlayPreviousSong() {
  if (!CurrentQueuedSong()) return;
  PlayerQueryPosition();
  if (Player.positionMs > RestartAfterMs) {
    PlayerSeek(0);
  } else if (HasPreviousSong()) {
    PlayQueued(PlayQueue.current - 1);
  }
}

void OnSongEnded() {
  if (HasNextSong()) {
    PlayQueued(NextQueuedIndex());
  } else {
    PlayerStop();
  }
}

void OnSongOpened() { FailuresInRow = 0; }

void OnSongFailed() {
  if (!CurrentQueuedSong() || ++FailuresInRow >= MaxFailuresInRow) return;
  SetTimer(LookupWindow(ControlStripId), SkipFailedTimer, SkipFailedDelayMs, SkipFailedSong);
}

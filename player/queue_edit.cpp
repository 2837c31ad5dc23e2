#include "player/queue_edit.h"

#include <algorithm>

#include "player/play_queue.h"
#include "player/start_song.h"

void PlaySongList(const std::vector<Song>& songs, int32_t index) {
  PlayQueueState queue;
  for (int32_t k = 0; k < static_cast<int32_t>(songs.size()); ++k) {
    if (songs[k].id == 0) continue;
    if (k >= index && queue.current < 0) queue.current = static_cast<int32_t>(queue.songs.size());
    queue.songs.push_back(songs[k]);
  }
  if (queue.current < 0) return;
  PlayQueue = std::move(queue);
  StartSong(PlayQueue.songs[PlayQueue.current].id, 0);
}

void QueueAfterCurrent(const Song& song) {
  if (song.id == 0) return;
  auto& songs = PlayQueue.songs;
  const Song* current = CurrentQueuedSong();
  if (current && current->id == song.id) return;
  auto queued = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.id == song.id; });
  if (queued != songs.end()) {
    if (queued - songs.begin() < PlayQueue.current) PlayQueue.current -= 1;
    songs.erase(queued);
  }
  songs.insert(songs.begin() + (PlayQueue.current + 1), song);
  if (PlayQueue.current < 0) PlayQueue.current = -1;
}

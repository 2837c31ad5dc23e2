/*
 * Edits `QueueRecord` in place and keeps `current` on the right song while entries shift around
 * it. Songs are matched by id, and those with id 0 are not taken in. PlaySongList and PlayAppended
 * start playback through StartSong; the other edits leave the sound alone and call QueueEdited
 * once the queue has changed. While `currentRemoved` is set, `current` names the next song's slot
 * instead of the playing song, so the index arithmetic differs.
 */
#include "player/queue_edit.h"

#include <algorithm>

#include "player/play_queue.h"
#include "player/queue_record.h"
#include "player/song_opener.h"

void PlaySongList(const std::vector<Song>& songs, int32_t index) {
  PlayQueueState queue;
  for (int32_t k = 0; k < static_cast<int32_t>(songs.size()); ++k) {
    if (songs[k].id == 0) continue;
    // Dropped songs shift the places, so `current` is counted in the new queue: ids 5, 0, 0, 7
    // with index 1 give the queue 5, 7 and `current` 1.
    if (k >= index && queue.current < 0) queue.current = static_cast<int32_t>(queue.songs.size());
    queue.songs.push_back(songs[k]);
  }
  // With nothing playable from `index` on, the old queue stays untouched.
  if (queue.current < 0) return;
  QueueRecord = std::move(queue);
  StartSong(QueueRecord.songs[QueueRecord.current], 0);
}

void PlayAppended(const Song& song) {
  if (song.id == 0) return;
  if (QueueRecord.fm) {
    PlaySongList({song}, 0);
    return;
  }
  auto& songs = QueueRecord.songs;
  auto queued = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.id == song.id; });
  // Growing the vector can invalidate iterators, so the one returned by insert is used.
  if (queued == songs.end()) queued = songs.insert(songs.end(), song);
  QueueRecord.current = static_cast<int32_t>(queued - songs.begin());
  QueueRecord.currentRemoved = false;
  QueueEdited();
  StartSong(QueueRecord.songs[QueueRecord.current], 0);
}

void QueueAfterCurrent(const Song& song) {
  if (song.id == 0) return;
  auto& songs = QueueRecord.songs;
  const Song* current = CurrentQueuedSong();
  if (current && current->id == song.id) return;
  auto queued = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.id == song.id; });
  if (queued != songs.end()) {
    // Erasing before the current song moves it down one: in A B C D with C current, moving A gives
    // B C A D and `current` 1.
    if (queued - songs.begin() < QueueRecord.current) QueueRecord.current -= 1;
    songs.erase(queued);
  }
  // After a removed playing song `current` already names the next place.
  songs.insert(songs.begin() + (QueueRecord.current + (QueueRecord.currentRemoved ? 0 : 1)), song);
  if (QueueRecord.current < 0) QueueRecord.current = -1;
  QueueEdited();
}

void RemoveQueued(int32_t index) {
  auto& songs = QueueRecord.songs;
  if (index < 0 || index >= static_cast<int32_t>(songs.size())) return;
  songs.erase(songs.begin() + index);
  if (index < QueueRecord.current) {
    QueueRecord.current -= 1;
  } else if (index == QueueRecord.current) {
    QueueRecord.currentRemoved = true;  // the song after it now sits at `index`
  }
  QueueEdited();
}

void MoveQueued(int32_t from, int32_t to) {
  auto& songs = QueueRecord.songs;
  const int32_t count = static_cast<int32_t>(songs.size());
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  Song song = std::move(songs[from]);
  songs.erase(songs.begin() + from);
  songs.insert(songs.begin() + to, std::move(song));
  int32_t& current = QueueRecord.current;
  // A moved playing song takes `current` along. Otherwise the erase and the insert are each
  // accounted for: with `current` 2, moving 0 to 3 gives 1, and moving 3 to 0 gives 3.
  if (current == from && !QueueRecord.currentRemoved) {
    current = to;
  } else {
    // Where the song `current` names (or the slot after a removed one) moved with the shift.
    if (from < current) current -= 1;
    if (to <= current) current += 1;
  }
  QueueEdited();
}

void ClearQueue() {
  QueueRecord.songs.clear();
  QueueRecord.current = -1;
  QueueRecord.currentRemoved = false;
  QueueEdited();
}

int32_t AppendToQueue(const std::vector<Song>& songs) {
  if (QueueRecord.fm) return 0;
  int32_t added = 0;
  for (const Song& song : songs) {
    // The growing queue is searched, so a song repeated within `songs` is added once.
    const bool queued = std::any_of(QueueRecord.songs.begin(), QueueRecord.songs.end(),
                                    [&](const Song& s) { return s.id == song.id; });
    if (song.id == 0 || queued) continue;
    QueueRecord.songs.push_back(song);
    ++added;
  }
  if (added > 0) QueueEdited();
  return added;
}

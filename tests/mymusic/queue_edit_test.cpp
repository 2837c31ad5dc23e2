// 下一首播放: the song goes right after the current one, moved there if it
// was queued already; the current song keeps playing where it is.
#include "player/queue_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "player/play_queue.h"
#include "player/queue_record.h"

namespace {

// Runs QueueAfterCurrent over a table of small queues and checks the order of the ids and the
// index of the current song afterwards. The queue is the global QueueRecord, so each case rebuilds
// it from an empty state, and the test empties it again at the end so no songs leak into later
// tests.
Song SongOf(int64_t id) {
  Song song;
  song.id = id;
  return song;
}

std::vector<int64_t> QueuedIds() {
  std::vector<int64_t> ids;
  for (const Song& song : QueueRecord.songs) ids.push_back(song.id);
  return ids;
}

TEST(QueueEdit, PlayNextGoesRightAfterTheCurrentSong) {
  struct Case {
    const char* name;
    std::vector<int64_t> queue;
    int32_t current;
    int64_t next;
    std::vector<int64_t> after;
    int32_t currentAfter;
  } cases[] = {
      {"a new song", {1, 2, 3}, 0, 9, {1, 9, 2, 3}, 0},
      {"a later song moves up", {1, 2, 3, 4}, 0, 4, {1, 4, 2, 3}, 0},
      {"an earlier song moves down", {1, 2, 3, 4}, 2, 1, {2, 3, 1, 4}, 1},
      {"the current song stays", {1, 2, 3}, 1, 2, {1, 2, 3}, 1},
      {"at the end of the queue", {1, 2}, 1, 7, {1, 2, 7}, 1},
      {"a song without an id is not queued", {1, 2}, 0, 0, {1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueueRecord = PlayQueueState{};
    for (int64_t id : c.queue) QueueRecord.songs.push_back(SongOf(id));
    QueueRecord.current = c.current;
    // A song moved from before the current one shifts the index: {1, 2, 3, 4} at 2 with song 1
    // becomes {2, 3, 1, 4} at 1, which is still song 3.
    QueueAfterCurrent(SongOf(c.next));
    EXPECT_EQ(QueuedIds(), c.after);
    EXPECT_EQ(QueueRecord.current, c.currentAfter);
  }
  QueueRecord = PlayQueueState{};
}

}  // namespace

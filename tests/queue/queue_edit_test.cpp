// The queue panel's edits against the real queue and player: what the queue
// holds after each, which song it marks as playing, and which song follows
// when the playing one ends.
#include <gtest/gtest.h>

#include <functional>

#include "player/queue_edit.h"
#include "player/player_record.h"
#include "player/queue_record.h"
#include "queue_fixture.h"

namespace {

using test_fixture::QueueTest;
using Ids = std::vector<int64_t>;

// Collects the ids in queue order, so a single comparison catches a missing, extra or misplaced
// song.
Ids QueuedIds() {
  Ids ids;
  for (const Song& song : QueueRecord.songs) ids.push_back(song.id);
  return ids;
}

// Each case starts from the same state: 2000 to 2004 queued and 2001 playing at index 1. The edit
// runs, the queue and its mark are checked, then the song is ended to see what follows. Deleting
// index 1 leaves no song marked, yet 2002 still follows, so the place in the queue outlives the
// deleted song.
TEST_F(QueueTest, PanelEditsKeepThePlayingSongAndWhatFollows) {
  ListSongs(5, 2000);
  struct Case {
    const char* what;
    std::function<void()> edit;
    Ids queued;
    int64_t marked;  // the song the queue names as playing; 0 for none
    Ids followsAtEnd;
  } cases[] = {
      {"jump to the fourth", [] { JumpToQueued(3); }, {2000, 2001, 2002, 2003, 2004}, 2003, {2004}},
      {"delete before the current", [] { RemoveQueued(0); }, {2001, 2002, 2003, 2004}, 2001, {2002}},
      {"delete after the current", [] { RemoveQueued(3); }, {2000, 2001, 2002, 2004}, 2001, {2002}},
      {"delete the current", [] { RemoveQueued(1); }, {2000, 2002, 2003, 2004}, 0, {2002}},
      {"delete the current, the last",
       [] { MoveQueued(1, 4), RemoveQueued(4); },
       {2000, 2002, 2003, 2004},
       0,
       {}},
      {"下一首播放 after the current was deleted",
       [] {
         // Copied before the removal, because erasing index 1 shifts the later songs down and a
         // reference into the vector would no longer name 2004. Since 2004 is still queued,
         // queueing it again moves it: the expected list holds it once, at index 1.
         const Song last = QueueRecord.songs[4];
         RemoveQueued(1);
         QueueAfterCurrent(last);
       },
       {2000, 2004, 2002, 2003},
       0,
       {2004}},
      {"move the current to the end", [] { MoveQueued(1, 4); }, {2000, 2002, 2003, 2004, 2001}, 2001, {}},
      {"move the last to the top", [] { MoveQueued(4, 0); }, {2004, 2000, 2001, 2002, 2003}, 2001, {2002}},
      {"move one from after to before",
       [] { MoveQueued(3, 0); },
       {2003, 2000, 2001, 2002, 2004},
       2001,
       {2002}},
      {"move one from before to after",
       [] { MoveQueued(0, 3); },
       {2001, 2002, 2003, 2000, 2004},
       2001,
       {2002}},
      {"clear", [] { ClearQueue(); }, {}, 0, {}},
  };
  for (const Case& c : cases) {
    // Queues the whole list again with 2001 playing, which undoes the edit of the case before,
    // even after a clear.
    DoubleClickRow(2);
    ASSERT_EQ(PlayerRecord.songId, 2001) << c.what;
    const auto jumped = Run(c.edit);
    // Null when the queue marks no song, which the comparison below turns into 0.
    const Song* marked = CurrentQueuedSong();
    EXPECT_EQ(QueuedIds(), c.queued) << c.what;
    EXPECT_EQ(marked ? marked->id : 0, c.marked) << c.what;
    // Only the jump expects 2003 to be marked, so that id also picks out the one edit that must
    // open a song.
    if (c.marked == 2003) {
      EXPECT_EQ(jumped.opened, Ids{2003}) << c.what;
    } else {
      EXPECT_EQ(PlayerRecord.songId, 2001) << c.what << ": the playing song plays on";
    }
    // Ends the song by calling the handler directly, with no wait for its 8 seconds. An empty list
    // means that nothing was opened.
    const auto followed = Run([] { OnSongEnded(); });
    EXPECT_EQ(followed.opened, c.followsAtEnd) << c.what;
  }
}

}  // namespace

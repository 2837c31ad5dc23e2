// Personal FM's queue: the songs of each reply in order, more asked for while
// one is left, queued and disliked songs left out, previous inert, and a
// queue made elsewhere leaving FM. The requests really go out; what they
// bring back is replaced by the test's own reply under the same ticket.
#include "player/personal_fm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/app_messages.h"
#include "platform/testing/testing.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player/queue_edit.h"
#include "service/http.h"
#include "service/request.h"
#include "player/queue_record.h"

namespace {

struct Arrived {
  bool got = false;
  WPARAM ticket = 0;
};
Arrived FmReplyArrived;

// Reads the player's mailbox in the player's place: only FM's replies are taken.
void ReadFmReplies(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_FM_REPLY) return;
  TakeReply(lParam);  // whatever the network said is dropped
  FmReplyArrived = {true, wParam};
}

std::string Reply(const std::vector<int64_t>& ids) {
  std::string json = R"({"data":[)";
  for (size_t i = 0; i < ids.size(); ++i) {
    json += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(ids[i]) +
            R"(,"name":"FM","artists":[{"name":"A"}],"album":{"name":"B"},"duration":20000})";
  }
  return json + "]}";
}

std::vector<int64_t> QueuedIds() {
  std::vector<int64_t> ids;
  for (const Song& song : QueueRecord.songs) ids.push_back(song.id);
  return ids;
}

class PersonalFmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_testing::Reset();
    char pattern[] = "/tmp/sonabri-fm-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    OpenMyMusic();
    SetMailboxReader(ReadFmReplies);
    QueueRecord = PlayQueueState{};
  }
  void TearDown() override {
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    QueueRecord = PlayQueueState{};
    CloseUserStore(MyMusicStore);
    std::filesystem::remove_all(dir);
    platform_testing::Reset();
    StartPlayer();
  }
  // The request FM sent comes back; the test answers it with `ids`.
  void Answer(const std::vector<int64_t>& ids) {
    ASSERT_TRUE(platform_testing::PumpUntil([] { return FmReplyArrived.got; }, 20000))
        << "FM asked for nothing";
    FmReplyArrived.got = false;
    ApplyFmReply(FmReplyArrived.ticket, reinterpret_cast<LPARAM>(new HttpReply{Reply(ids), 0}));
  }
  // Whether FM sent a request: its reply is back within a second, from a live or a closed port.
  bool Asked() {
    return platform_testing::PumpUntil([] { return FmReplyArrived.got; }, 1000);
  }
  std::string dir;
};

TEST_F(PersonalFmTest, PlaysOnFromRepliesAndLeavesOnAnotherQueue) {
  Song disliked;
  disliked.id = 5;
  DislikeSong(disliked);

  StartFm();
  Answer({1, 2, 3});
  EXPECT_TRUE(FmPlaying());
  EXPECT_EQ(QueuedIds(), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(QueueRecord.current, 0);
  EXPECT_FALSE(Asked()) << "two songs are left: no request yet";

  FmNext();
  EXPECT_EQ(QueueRecord.current, 1);
  Answer({2, 5, 6});  // one left: FM asked; a queued and a disliked song are left out
  EXPECT_EQ(QueuedIds(), (std::vector<int64_t>{1, 2, 3, 6}));

  PlayPreviousSong();
  EXPECT_EQ(QueueRecord.current, 1) << "previous does nothing in FM";

  FmDislike();
  EXPECT_TRUE(SongDisliked(QueueRecord.songs[1]));
  EXPECT_EQ(QueueRecord.current, 2);
  Answer({7});
  EXPECT_EQ(QueuedIds(), (std::vector<int64_t>{1, 2, 3, 6, 7}));

  Song elsewhere;
  elsewhere.id = 99;
  PlaySongList({elsewhere}, 0);
  EXPECT_FALSE(FmPlaying()) << "a song started elsewhere leaves FM";
  KeepFmFed();
  EXPECT_FALSE(Asked());
}

}  // namespace

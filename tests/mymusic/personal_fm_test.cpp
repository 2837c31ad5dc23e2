// Personal FM's queue: the songs of each reply in order, more asked for while
// one is left, queued and disliked songs left out, previous inert, a queue
// made elsewhere leaving FM, and growing pauses while the service has nothing
// new. The requests really go out to the loopback service; what they bring
// back is replaced by the test's own reply under the same ticket.
#include "player/personal_fm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/app_messages.h"
#include "platform/testing/testing.h"
#include "player/mailbox.h"
#include "player/music_api_fixture.h"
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
  if (msg == WM_TIMER && wParam == FmRetryTimer) RetryFm();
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
    test_fixture::MusicApi::Get();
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

int FmRequests() {
  int count = 0;
  for (const std::string& target : test_fixture::MusicApi::Get().Requests())
    count += target == "/personal_fm";
  return count;
}

TEST_F(PersonalFmTest, EmptyRepliesAreFollowedByGrowingPausesAndSongsEndThem) {
  StartFm();
  Answer({});
  EXPECT_TRUE(FmOutOfSongs());
  EXPECT_FALSE(Asked()) << "nothing came: FM waits before asking again";
  platform_testing::AdvanceTime(1999);
  EXPECT_FALSE(Asked());
  platform_testing::AdvanceTime(1);
  Answer({});  // asked after 2 s; the next pause is 4 s
  platform_testing::AdvanceTime(3999);
  EXPECT_FALSE(Asked());
  platform_testing::AdvanceTime(1);
  Answer({1, 2, 3});
  EXPECT_FALSE(FmOutOfSongs());
  EXPECT_EQ(QueueRecord.current, 0) << "the songs that came play";

  FmNext();
  Answer({2});  // one left: asked at once; a queued song is nothing new
  EXPECT_FALSE(FmOutOfSongs()) << "one song is still to come";
  FmNext();
  EXPECT_TRUE(FmOutOfSongs()) << "the last song plays and the service had nothing new";
  EXPECT_FALSE(Asked()) << "the last song does not ask while FM waits";
  platform_testing::AdvanceTime(1999);
  EXPECT_FALSE(Asked());
  platform_testing::AdvanceTime(1);
  Answer({4});  // songs came in between, so the pause started over at 2 s
  EXPECT_EQ(QueuedIds(), (std::vector<int64_t>{1, 2, 3, 4}));
  EXPECT_FALSE(FmOutOfSongs());
}

// An empty library: the player's own reader gets the replies and the retry
// timer. Five simulated minutes bring a handful of requests, a minute apart at the end.
TEST_F(PersonalFmTest, AnEmptyServiceIsAskedAHandfulOfTimesInFiveMinutes) {
  test_fixture::MusicApi::Get().SetFmReply(R"({"data":[]})");
  test_fixture::MusicApi::Get().ClearRequests();
  StartPlayer();
  StartFm();
  std::vector<DWORD> askedAt;
  for (int second = 0; second < 300 && FmRequests() <= 12; ++second) {
    platform_testing::AdvanceTime(1000);
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0 || FmRequests() > 12; },
                                20000);
    platform_testing::PumpMessages();
    while (static_cast<int>(askedAt.size()) < FmRequests()) askedAt.push_back(platform_testing::Now());
  }
  EXPECT_GE(FmRequests(), 6) << "FM keeps asking";
  EXPECT_LE(FmRequests(), 12) << "FM asked " << FmRequests() << " times";
  ASSERT_GE(askedAt.size(), 2u);
  EXPECT_GE(askedAt.back() - askedAt[askedAt.size() - 2], 59000u) << "the pause grows to a minute";
  EXPECT_TRUE(FmOutOfSongs());
}

}  // namespace

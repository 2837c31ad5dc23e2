// A heart given while another player holds the file lands on the retry
// timer, with no change lost and none applied twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/testing/testing.h"
#include "player/my_music.h"
#include "store/sqlite_calls.h"

namespace {

TEST(StoreRetry, ABusyFileIsRetriedOnTheTimerUntilTheHeartLands) {
  platform_testing::Reset();
  char pattern[] = "/tmp/sonabri-retry-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  OpenMyMusic();
  UserStore other;
  ASSERT_TRUE(OpenUserStore(other, DefaultUserStorePath()));
  Song song;
  song.id = 42;
  song.service = "127.0.0.1:4917";
  song.title = "Busy";

  ASSERT_EQ(ExecSql(other.db, "BEGIN IMMEDIATE"), SQLITE_OK);  // the other player writes
  SetSongHeart(song, true);
  EXPECT_TRUE(SongHearted(song)) << "the heart shows at once";
  EXPECT_EQ(MyMusicStore.pending.size(), 1u);
  platform_testing::AdvanceTime(StoreRetryPeriodMs);
  EXPECT_EQ(MyMusicStore.pending.size(), 1u) << "still busy: still queued";
  ASSERT_EQ(ExecSql(other.db, "COMMIT"), SQLITE_OK);

  platform_testing::AdvanceTime(StoreRetryPeriodMs);
  EXPECT_TRUE(MyMusicStore.pending.empty());
  EXPECT_TRUE(IsHearted(other, song.service, song.id)) << "the other player sees the heart";
  EXPECT_EQ(HeartCount(other, song.service), 1);

  CloseUserStore(other);
  CloseUserStore(MyMusicStore);
  std::filesystem::remove_all(dir);
  platform_testing::Reset();
}

}  // namespace

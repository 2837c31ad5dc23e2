// The listens kept for the listening server: oldest first whatever order they
// were written in, at most the cap with the oldest dropped, a 200's listens
// removed in one transaction that also counts them, refused ones set aside.
#include "store/stored_listens.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class StoredListensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-stored-listens-XXXXXX";
    folder_ = mkdtemp(pattern);
    ASSERT_TRUE(OpenUserStore(store_, folder_ + "/user.sqlite"));
  }
  void TearDown() override {
    CloseUserStore(store_);
    std::filesystem::remove_all(folder_);
  }
  std::vector<int64_t> Times(int limit = 100) {
    std::vector<int64_t> times;
    for (const StoredListen& l : UnsentListens(store_, limit)) times.push_back(l.listenedAt);
    return times;
  }
  std::string folder_;
  UserStore store_;
};

TEST_F(StoredListensTest, KeptOldestFirstAndCappedDroppingTheOldest) {
  const struct {
    int64_t at;
    int64_t cap;
    int64_t dropped;
    std::vector<int64_t> kept;
  } steps[] = {
      {300, 3, 0, {300}},           {100, 3, 0, {100, 300}},  // written late, heard earlier: sent first
      {200, 3, 0, {100, 200, 300}}, {400, 3, 1, {200, 300, 400}},
      {50, 3, 1, {200, 300, 400}},  // older than all kept: itself the one dropped
      {500, 2, 2, {400, 500}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.at);
    int64_t dropped = -1;
    ASSERT_TRUE(AddListen(store_, s.at, "{\"track_name\":\"t\"}", s.cap, &dropped));
    EXPECT_EQ(dropped, s.dropped);
    EXPECT_EQ(Times(), s.kept);
  }
  EXPECT_EQ(Times(1), std::vector<int64_t>{400});
}

TEST_F(StoredListensTest, SentListensLeaveAndAreCountedRefusedOnesStayAside) {
  for (int64_t at = 1; at <= 5; ++at) ASSERT_TRUE(AddListen(store_, at, "{}", MaxUnsentListens, nullptr));
  const std::vector<StoredListen> all = UnsentListens(store_, 10);
  ASSERT_EQ(all.size(), 5u);
  ASSERT_TRUE(RemoveSentListens(store_, {all[0].seq, all[2].seq}));
  ASSERT_TRUE(SetListenAside(store_, all[1].seq));
  // Removing again (a reply for listens already gone) counts nothing twice.
  ASSERT_TRUE(RemoveSentListens(store_, {all[0].seq}));
  EXPECT_EQ(Times(), (std::vector<int64_t>{4, 5}));
  ListenTotals totals = ReadListenTotals(store_);
  EXPECT_EQ(totals.unsent, 2);
  EXPECT_EQ(totals.rejected, 1);
  EXPECT_EQ(totals.submitted, 2);

  // The totals and the listens outlive a restart.
  CloseUserStore(store_);
  ASSERT_TRUE(OpenUserStore(store_, folder_ + "/user.sqlite"));
  totals = ReadListenTotals(store_);
  EXPECT_EQ(totals.unsent, 2);
  EXPECT_EQ(totals.rejected, 1);
  EXPECT_EQ(totals.submitted, 2);
}

TEST_F(StoredListensTest, TextsAreBoundNotSpliced) {
  const std::string track = "{\"track_name\":\"O'Brien\\\"); DROP TABLE listens; --\"}";
  ASSERT_TRUE(AddListen(store_, 7, track, MaxUnsentListens, nullptr));
  const std::vector<StoredListen> kept = UnsentListens(store_, 10);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].track, track);
}

}  // namespace

// The podcast tables: what a fetch, a failure and listening leave behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store/podcast_store.h"

namespace {

// Runs the podcast store on a user.sqlite file in a temporary folder of each test's own, closed
// before the folder is removed. The first test takes one show from subscribing through fetches,
// listening, a failure and a reopening to unsubscribing, and each step builds on the rows the
// earlier ones left. Its show record goes back and forth: FindShow fills it and the next
// PutShowFeed stores it with the changed fields. The second test stores an address made of SQL
// text and looks it up again.
class PodcastStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/sonabri-podstore-XXXXXX";
    folder = mkdtemp(name);
    ASSERT_TRUE(OpenUserStore(store, folder + "/user.sqlite"));
  }
  void TearDown() override {
    CloseUserStore(store);
    std::system(("rm -rf '" + folder + "'").c_str());
  }
  StoredEpisode Episode(const std::string& guid, int64_t published) {
    StoredEpisode e;
    e.guid = guid;
    e.title = "Episode " + guid;
    e.published = published;
    e.url = "http://h.org/" + guid + ".mp3";
    e.durationMs = 60000;
    return e;
  }
  std::vector<std::string> Guids(int64_t show) {
    std::vector<std::string> guids;
    for (const StoredEpisode& e : ShowEpisodes(store, show)) guids.push_back(e.guid);
    return guids;
  }
  std::string folder;
  UserStore store;
};

TEST_F(PodcastStoreTest, FetchesMergeEpisodesAndKeepWhereEachWasLeft) {
  const int64_t id = SubscribeShow(store, "http://h.org/feed", 100);
  ASSERT_NE(id, 0);
  EXPECT_EQ(SubscribeShow(store, "http://h.org/feed", 200), id) << "subscribing twice is one show";

  StoredShow show;
  show.id = id;
  show.address = "http://h.org/feed";
  show.title = "Show";
  // The inner quotes are part of the ETag's value and must come back with it.
  show.etag = "\"e1\"";
  ASSERT_TRUE(PutShowFeed(store, show, {Episode("a", 10), Episode("b", 30)}, 1000));
  ASSERT_TRUE(FindShow(store, id, show));
  EXPECT_EQ(show.newCount, 0) << "a first fetch brings nothing new";
  EXPECT_EQ(show.updatedAt, 1000);
  EXPECT_EQ(show.etag, "\"e1\"");

  // One episode gets a position and the other the played mark, so the next fetch is seen to keep
  // both kinds of state.
  ASSERT_TRUE(SaveEpisodePosition(store, id, "a", 42000));
  ASSERT_TRUE(MarkEpisodePlayed(store, id, "b", true));

  // The feed moved permanently and gained an episode; its texts changed.
  show.address = "http://new.org/feed";
  // The same guid with another title: the row is matched by guid, its text replaced and its
  // position kept.
  StoredEpisode renamed = Episode("a", 10);
  renamed.title = "Renamed";
  ASSERT_TRUE(PutShowFeed(store, show, {renamed, Episode("b", 30), Episode("c", 20)}, 2000));
  ASSERT_TRUE(FindShow(store, id, show));
  EXPECT_EQ(show.address, "http://new.org/feed");
  // Only "c" counts as new, though its date 20 is older than the 30 of "b": an unknown guid
  // decides, not the date.
  EXPECT_EQ(show.newCount, 1);
  EXPECT_EQ(Guids(id), (std::vector<std::string>{"b", "c", "a"})) << "newest first";
  StoredEpisode a, b;
  ASSERT_TRUE(FindEpisode(store, id, "a", a));
  ASSERT_TRUE(FindEpisode(store, id, "b", b));
  EXPECT_EQ(a.title, "Renamed");
  EXPECT_EQ(a.positionMs, 42000);
  EXPECT_TRUE(b.played);

  // A failure keeps the episodes and says why until the next success.
  ASSERT_TRUE(PutShowError(store, id, "timeout"));
  ASSERT_TRUE(FindShow(store, id, show));
  EXPECT_EQ(show.error, "timeout");
  EXPECT_EQ(Guids(id).size(), 3u);
  // An unchanged feed counts as a success too: it clears the error and moves updatedAt from 2000
  // to 3000 without a list of episodes.
  ASSERT_TRUE(PutShowUnchanged(store, id, show.address, 3000));
  ASSERT_TRUE(FindShow(store, id, show));
  EXPECT_EQ(show.error, "");
  EXPECT_EQ(show.updatedAt, 3000);

  ASSERT_TRUE(SetShowSpeed(store, id, 1500));
  ASSERT_TRUE(MarkShowPlayed(store, id));
  ASSERT_TRUE(FindShow(store, id, show));
  EXPECT_EQ(show.speed, 1500);
  EXPECT_EQ(show.newCount, 0);
  for (const StoredEpisode& e : ShowEpisodes(store, id)) EXPECT_TRUE(e.played) << e.guid;

  // Kept across a reopening.
  CloseUserStore(store);
  ASSERT_TRUE(OpenUserStore(store, folder + "/user.sqlite"));
  // Looked up by the address the second fetch brought, so the move is seen to have reached the
  // file.
  ASSERT_TRUE(FindShowByAddress(store, "http://new.org/feed", show));
  EXPECT_EQ(show.speed, 1500);

  ASSERT_TRUE(UnsubscribeShow(store, id));
  EXPECT_FALSE(FindShow(store, id, show));
  EXPECT_TRUE(ShowEpisodes(store, id).empty());
}

TEST_F(PodcastStoreTest, TextsAreBoundNeverSpliced) {
  // Pasted into a statement, the quote and bracket would end the value and the rest would run as
  // SQL.
  const std::string odd = "http://h.org/feed?x=1'); DROP TABLE podcast_shows; --";
  const int64_t id = SubscribeShow(store, odd, 1);
  ASSERT_NE(id, 0);
  StoredShow show;
  ASSERT_TRUE(FindShowByAddress(store, odd, show));
  EXPECT_EQ(show.id, id);
  // Listing the shows after the insert and the lookup proves that the table is still there with
  // its one row.
  EXPECT_EQ(StoredShows(store).size(), 1u);
}

}  // namespace

// Playlists in the user's store, on a real file in a temporary XDG data
// folder: what the pages would list after each change, and after a reopen.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/sqlite_calls.h"
#include "store/user_store.h"

namespace {

namespace fs = std::filesystem;

// Checks the user store's playlist functions by what they return, in most tests after the file has
// been closed and opened again. The fixture supplies a path in a fresh folder and one connection,
// and each test opens the store itself. Entries are built from small ids or texts and reduced by
// Shown to short strings, so the result of an edit can be compared as one list. Beyond single
// edits, the tests cover the order of the playlists, the limits on names, the number of commits
// and a file with older tables.
constexpr char Host[] = "127.0.0.1:4917";

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The fields are derived from the id, so a test can compute what it expects. Id 3 gives 3000 ms
// and a cover ending in "3.png"; id 2 gives 2000 ms and, being even, no cover.
PlaylistEntry SongEntry(int64_t id) {
  PlaylistEntry entry;
  entry.song.id = id;
  entry.song.service = Host;
  entry.song.title = U8(u8"歌") + std::to_string(id);
  entry.song.artists = {U8(u8"甲"), U8(u8"乙")};
  entry.song.album = U8(u8"专辑");
  entry.song.durationMs = 1000 * id;
  entry.song.coverUrl = id % 2 ? "http://127.0.0.1:4917/cover/" + std::to_string(id) + ".png" : "";
  return entry;
}

// Sets no song id, which makes Matched() false and sends Shown to its "~" form.
PlaylistEntry TextEntry(const std::string& text) {
  PlaylistEntry entry;
  entry.song.title = text;
  entry.text = text;
  return entry;
}

// Each entry as "id" or "~text", in order.
std::vector<std::string> Shown(const std::vector<PlaylistEntry>& entries) {
  std::vector<std::string> shown;
  for (const PlaylistEntry& entry : entries)
    shown.push_back(entry.Matched() ? std::to_string(entry.song.id) : "~" + entry.text);
  return shown;
}

class PlaylistStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-playlists-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    // Asked for after both variables are set, so that the path falls inside the temporary folder.
    path = DefaultUserStorePath();
  }
  void TearDown() override {
    // The connection is closed before its file is deleted.
    CloseUserStore(store);
    fs::remove_all(dir);
  }
  // A new connection can show only what reached the file, so a change that was never committed
  // would be missing afterwards. It returns void because ASSERT_TRUE needs that.
  void Reopen() {
    CloseUserStore(store);
    ASSERT_TRUE(OpenUserStore(store, path));
  }
  std::string dir, path;
  UserStore store;
};

using Change = void (*)(UserStore&, int64_t);

// The change is a plain function pointer, so its lambda captures nothing and gets the store and
// the playlist's id as arguments.
struct EditCase {
  const char* name;
  std::vector<PlaylistEntry> start;
  Change change;
  std::vector<std::string> expected;
};

TEST_F(PlaylistStoreTest, EditsKeepTheirOrderAcrossAReopen) {
  // Positions count from zero, and a move's target is the place in the finished order. Moving 0 to
  // 2 in 1,2,3,4 takes out the 1, leaving 2,3,4, and puts it at index 2: 2,3,1,4. Moving 3 to 0
  // gives 4,1,2,3. Removal goes by position, so taking index 2 from 5,6,5 leaves the first 5.
  const EditCase cases[] = {
      {"the same song twice stands twice",
       {SongEntry(7), SongEntry(7)},
       [](UserStore& s, int64_t id) {
         ASSERT_EQ(AppendToPlaylist(s, id, {SongEntry(7)}, 50), StoreResult::Stored);
       },
       {"7", "7", "7"}},
      {"an unmatched line keeps its text",
       {SongEntry(1)},
       [](UserStore& s, int64_t id) {
         ASSERT_EQ(AppendToPlaylist(s, id, {TextEntry(U8(u8"周杰伦 - 晴天")), SongEntry(2)}, 50),
                   StoreResult::Stored);
       },
       {"1", U8(u8"~周杰伦 - 晴天"), "2"}},
      {"a remove closes the gap",
       {SongEntry(1), SongEntry(2), SongEntry(3), SongEntry(4)},
       [](UserStore& s, int64_t id) { ASSERT_EQ(RemovePlaylistEntry(s, id, 1, 50), StoreResult::Stored); },
       {"1", "3", "4"}},
      {"removing one of two equal songs leaves the other",
       {SongEntry(5), SongEntry(6), SongEntry(5)},
       [](UserStore& s, int64_t id) { ASSERT_EQ(RemovePlaylistEntry(s, id, 2, 50), StoreResult::Stored); },
       {"5", "6"}},
      {"a move down",
       {SongEntry(1), SongEntry(2), SongEntry(3), SongEntry(4)},
       [](UserStore& s, int64_t id) { ASSERT_EQ(MovePlaylistEntry(s, id, 0, 2, 50), StoreResult::Stored); },
       {"2", "3", "1", "4"}},
      {"a move up",
       {SongEntry(1), SongEntry(2), SongEntry(3), SongEntry(4)},
       [](UserStore& s, int64_t id) { ASSERT_EQ(MovePlaylistEntry(s, id, 3, 0, 50), StoreResult::Stored); },
       {"4", "1", "2", "3"}},
      {"an order that misses an entry is refused whole",
       {SongEntry(1), SongEntry(2), SongEntry(3)},
       [](UserStore& s, int64_t id) {
         // The order has the right length but names position 2 twice and position 1 not at all.
         // Applying it would lose one song and double another.
         EXPECT_NE(ReorderPlaylist(s, id, {2, 2, 0}, 50), StoreResult::Stored);
       },
       {"1", "2", "3"}},
      {"a remove past the end changes nothing",
       {SongEntry(1), SongEntry(2)},
       [](UserStore& s, int64_t id) { EXPECT_NE(RemovePlaylistEntry(s, id, 2, 50), StoreResult::Stored); },
       {"1", "2"}},
  };
  ASSERT_TRUE(OpenUserStore(store, path));
  for (const EditCase& edit : cases) {
    SCOPED_TRACE(edit.name);
    // The cases share one store, each with a playlist of its own. An id of 0 means that nothing
    // was created.
    const int64_t id = CreatePlaylist(store, edit.name, 10, edit.start);
    ASSERT_NE(id, 0);
    edit.change(store, id);
    Reopen();
    EXPECT_EQ(Shown(PlaylistEntries(store, id)), edit.expected);
  }
}

TEST_F(PlaylistStoreTest, ASongEntryComesBackWhole) {
  ASSERT_TRUE(OpenUserStore(store, path));
  // Above 2147483647, so an id cut to 32 bits anywhere on the way would come back different.
  PlaylistEntry song = SongEntry(int64_t{3000000000});
  // Differs from the creation time 10, which shows that the entry's own time is stored.
  song.song.at = 123;
  const int64_t id = CreatePlaylist(store, U8(u8"整首"), 10, {song});
  Reopen();
  const std::vector<PlaylistEntry> entries = PlaylistEntries(store, id);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].song.id, song.song.id);
  EXPECT_EQ(entries[0].song.title, song.song.title);
  EXPECT_EQ(entries[0].song.artists, song.song.artists);
  EXPECT_EQ(entries[0].song.album, song.song.album);
  EXPECT_EQ(entries[0].song.durationMs, song.song.durationMs);
  EXPECT_EQ(entries[0].song.coverUrl, song.song.coverUrl);
  EXPECT_EQ(entries[0].song.at, 123);
}

TEST_F(PlaylistStoreTest, ListsNewestChangedFirstWithCountAndFirstCover) {
  ASSERT_TRUE(OpenUserStore(store, path));
  const int64_t a = CreatePlaylist(store, U8(u8"甲"), 100, {SongEntry(2), SongEntry(3), SongEntry(5)});
  const int64_t b = CreatePlaylist(store, U8(u8"甲"), 200, {});  // the same name again is allowed
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  std::vector<StoredPlaylist> lists = Playlists(store);
  ASSERT_EQ(lists.size(), 2u);
  // b was changed at 200 and a at 100, so b leads although it was created later and is empty.
  EXPECT_EQ(lists[0].id, b);
  EXPECT_EQ(lists[0].count, 0);
  EXPECT_EQ(lists[0].coverUrl, "");
  EXPECT_EQ(lists[1].count, 3);
  // Song 2 has no cover: the first that has one is song 3's.
  EXPECT_EQ(lists[1].coverUrl, SongEntry(3).song.coverUrl);

  // The rename's time of 300 moves a ahead of b, while its creation time stays at 100.
  ASSERT_EQ(RenamePlaylist(store, a, U8(u8"新名字"), 300), StoreResult::Stored);
  lists = Playlists(store);
  EXPECT_EQ(lists[0].id, a);
  EXPECT_EQ(lists[0].name, U8(u8"新名字"));
  EXPECT_EQ(lists[0].created, 100);
  EXPECT_EQ(lists[0].changed, 300);

  ASSERT_EQ(DeletePlaylist(store, a), StoreResult::Stored);
  Reopen();
  lists = Playlists(store);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].id, b);
  // The entries go with their playlist, and the deleted id reads as an empty list.
  EXPECT_TRUE(PlaylistEntries(store, a).empty());
  // A deleted playlist takes no more entries.
  EXPECT_NE(AppendToPlaylist(store, a, {SongEntry(1)}, 400), StoreResult::Stored);
  EXPECT_TRUE(PlaylistEntries(store, a).empty());
}

TEST_F(PlaylistStoreTest, NamesHoldOneToAHundredCharacters) {
  struct NameCase {
    std::string name;
    bool valid;
  };
  // The limit counts characters and not bytes: 歌 takes three bytes in UTF-8, so the accepted name
  // is 300 bytes long. One more letter makes 101 characters and is refused.
  std::string hundred, hundredOne;
  for (int i = 0; i < 100; ++i) hundred += U8(u8"歌");
  hundredOne = hundred + "a";
  // The last name begins with a continuation byte, which is not valid UTF-8, and a name of spaces
  // alone counts as empty.
  const NameCase cases[] = {
      {"", false}, {"   ", false}, {"a", true}, {hundred, true}, {hundredOne, false}, {"\xB8\xE8", false},
  };
  ASSERT_TRUE(OpenUserStore(store, path));
  for (const NameCase& named : cases) {
    SCOPED_TRACE(named.name);
    EXPECT_EQ(ValidPlaylistName(named.name), named.valid);
    // Creation must enforce the same rule as the check by itself, returning 0 for a refused name.
    EXPECT_EQ(CreatePlaylist(store, named.name, 1) != 0, named.valid);
  }
  const int64_t id = CreatePlaylist(store, "a", 1);
  EXPECT_NE(RenamePlaylist(store, id, hundredOne, 2), StoreResult::Stored);
  // A rename that went through would carry time 2, later than the other playlists, and put the
  // long name first.
  EXPECT_EQ(Playlists(store)[0].name, "a");
}

// Counts the commits the connection makes while `work` runs.
int Commits(UserStore& store, const std::function<void()>& work) {
  int commits = 0;
  // SQLite calls the hook at each commit on this connection, so the work must not reopen the
  // store. The hook returns 0 to let the commit proceed; any other value would turn it into a
  // rollback.
  sqlite3_commit_hook(
      store.db,
      [](void* count) {
        ++*static_cast<int*>(count);
        return 0;
      },
      &commits);
  work();
  // The hook holds the address of a local variable, so it has to be removed before this function
  // returns.
  sqlite3_commit_hook(store.db, nullptr, nullptr);
  return commits;
}

TEST_F(PlaylistStoreTest, AReorderOfFiveThousandIsOneCommit) {
  ASSERT_TRUE(OpenUserStore(store, path));
  std::vector<PlaylistEntry> entries;
  for (int i = 1; i <= 5000; ++i) entries.push_back(SongEntry(i));
  int64_t id = 0;
  // The playlist and its 5000 entries go in as one transaction, and a failure midway would leave
  // none of them.
  EXPECT_EQ(Commits(store, [&] { id = CreatePlaylist(store, U8(u8"长"), 1, entries); }), 1);
  std::vector<int> reversed;
  // Each number is the old position of the entry that shall stand there: 4999 first puts song 5000
  // at the front.
  for (int i = 4999; i >= 0; --i) reversed.push_back(i);
  EXPECT_EQ(Commits(store, [&] { EXPECT_EQ(ReorderPlaylist(store, id, reversed, 2), StoreResult::Stored); }),
            1);
  EXPECT_EQ(Commits(store, [&] { EXPECT_EQ(MovePlaylistEntry(store, id, 0, 4999, 3), StoreResult::Stored); }),
            1);
  Reopen();
  const std::vector<PlaylistEntry> read = PlaylistEntries(store, id);
  ASSERT_EQ(read.size(), 5000u);
  // Reversed, then the first (5000) moved to the end.
  EXPECT_EQ(read.front().song.id, 4999);
  // After the reversal the order is 5000, 4999 down to 1. Moving the first to the end shifts the
  // others up by one, so song 1 goes from index 4999 to 4998.
  EXPECT_EQ(read[4998].song.id, 1);
  EXPECT_EQ(read.back().song.id, 5000);
}

TEST_F(PlaylistStoreTest, AnOlderFileKeepsItsHeartsAndGainsPlaylists) {
  // sqlite3_open creates a missing file but not a missing folder.
  fs::create_directories(fs::path(path).parent_path());
  {
    // A file as the first version wrote it: the first tables only, no steps taken.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        ExecSql(db,
                "CREATE TABLE hearts(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists TEXT,"
                " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id));"
                "CREATE TABLE plays(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists TEXT,"
                " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id));"
                "CREATE TABLE dislikes(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists TEXT,"
                " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id));"
                "PRAGMA application_id = 1399734898;"),
        SQLITE_OK);
    StoreStatement heart(db, "INSERT INTO hearts VALUES(?1, 42, 'old', '', '', 1, '', 9)");
    // Bound to the same Host that HeartedSongs is asked for below, since hearts are kept per
    // service.
    heart.Bind(1, std::string(Host));
    ASSERT_EQ(heart.Step(), SQLITE_DONE);
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    // Clearing the pointer afterwards keeps the handle from being finalized twice, as finalizing
    // null does nothing.
    sqlite3_finalize(heart.stmt);
    heart.stmt = nullptr;
    sqlite3_close(db);
  }
  ASSERT_TRUE(OpenUserStore(store, path));
  const std::vector<StoredSong> hearts = HeartedSongs(store, Host);
  ASSERT_EQ(hearts.size(), 1u);
  EXPECT_EQ(hearts[0].id, 42);
  EXPECT_EQ(hearts[0].title, "old");
  // Needs the playlist tables, which the file lacked until OpenUserStore added them.
  const int64_t id = CreatePlaylist(store, U8(u8"新"), 1, {SongEntry(1)});
  ASSERT_NE(id, 0);
  // The second opening meets a file already brought up to date and must leave the heart and the
  // playlist as they are.
  Reopen();
  EXPECT_EQ(HeartedSongs(store, Host).size(), 1u);
  EXPECT_EQ(Shown(PlaylistEntries(store, id)), std::vector<std::string>{"1"});
}

}  // namespace

// The user's store as a table of operations on a real file in a temporary
// XDG data folder: what each page would then list.
#include "store/user_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "store/sqlite_calls.h"

namespace {

namespace fs = std::filesystem;

constexpr char Host[] = "127.0.0.1:4917";

StoredSong Song(int64_t id, int64_t at, const char* service = Host) {
  StoredSong song;
  song.id = id;
  song.service = service;
  song.title = "歌" + std::to_string(id);
  song.artists = {"甲", "乙"};
  song.album = "专辑";
  song.durationMs = 200000;
  song.coverUrl = "http://127.0.0.1:4917/cover/" + std::to_string(id);
  song.at = at;
  return song;
}

std::vector<int64_t> Ids(const std::vector<StoredSong>& songs) {
  std::vector<int64_t> ids;
  for (const StoredSong& song : songs) ids.push_back(song.id);
  return ids;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-store-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("HOME", dir.c_str(), 1);
    path = DefaultUserStorePath();
  }
  void TearDown() override {
    CloseUserStore(store);
    fs::remove_all(dir);
  }
  std::vector<std::string> SetAsideFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".bad-") != std::string::npos && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos)
        names.push_back(name);
    }
    return names;
  }
  std::string dir, path;
  UserStore store;
};

TEST_F(StoreTest, LivesInTheXdgDataFolder) {
  EXPECT_EQ(path, dir + "/data/sonabri/user.sqlite");
  ASSERT_TRUE(OpenUserStore(store, path));
  EXPECT_TRUE(fs::exists(path));
}

struct Step {
  StoreChangeKind kind;
  int64_t id;
  int64_t at;
};

struct OperationsCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<int64_t> hearts;  // newest first
  std::vector<int64_t> plays;   // newest first
  std::vector<int64_t> disliked;
};

using K = StoreChangeKind;
const OperationsCase Cases[] = {
    {"hearts newest first", {{K::Heart, 1, 10}, {K::Heart, 2, 20}, {K::Heart, 3, 20}}, {3, 2, 1}, {}, {}},
    {"unheart removes only that song",
     {{K::Heart, 1, 10}, {K::Heart, 2, 11}, {K::Unheart, 1, 12}},
     {2},
     {},
     {}},
    {"hearting again moves it to the top",
     {{K::Heart, 1, 10}, {K::Heart, 2, 11}, {K::Heart, 1, 12}},
     {1, 2},
     {},
     {}},
    {"a replay keeps one row at its latest time",
     {{K::Played, 1, 10}, {K::Played, 2, 11}, {K::Played, 1, 12}},
     {},
     {1, 2},
     {}},
    {"a removed play is gone, the others stay",
     {{K::Played, 1, 10}, {K::Played, 2, 11}, {K::RemovePlayed, 2, 12}},
     {},
     {1},
     {}},
    {"clearing plays keeps the hearts",
     {{K::Heart, 5, 1}, {K::Played, 1, 10}, {K::Played, 2, 11}, {K::ClearPlayed, 0, 12}},
     {5},
     {},
     {}},
    {"a dislike is kept apart from hearts", {{K::Heart, 4, 1}, {K::Dislike, 7, 2}}, {4}, {}, {7}},
};

TEST_F(StoreTest, TableOfOperations) {
  for (const OperationsCase& c : Cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/data");
    ASSERT_TRUE(OpenUserStore(store, path));
    for (const Step& step : c.steps) {
      ASSERT_EQ(SubmitStoreChange(store, {step.kind, Song(step.id, step.at)}), StoreResult::Stored);
    }
    // What a restart would list.
    CloseUserStore(store);
    ASSERT_TRUE(OpenUserStore(store, path));
    EXPECT_EQ(Ids(HeartedSongs(store, Host)), c.hearts);
    EXPECT_EQ(Ids(RecentPlays(store, Host)), c.plays);
    EXPECT_EQ(HeartCount(store, Host), static_cast<int64_t>(c.hearts.size()));
    for (int64_t id : c.hearts) EXPECT_TRUE(IsHearted(store, Host, id)) << id;
    for (int64_t id : c.disliked) EXPECT_TRUE(IsDisliked(store, Host, id)) << id;
    EXPECT_FALSE(IsDisliked(store, Host, 99));
    CloseUserStore(store);
  }
}

TEST_F(StoreTest, SongsComeBackWholeAndPerService) {
  ASSERT_TRUE(OpenUserStore(store, path));
  StoredSong song = Song(9007199254740993, 50);
  song.artists = {"周杰伦", "Lara & 'Bob'; DROP TABLE hearts;--"};
  ASSERT_EQ(SubmitStoreChange(store, {K::Heart, song}), StoreResult::Stored);
  ASSERT_EQ(SubmitStoreChange(store, {K::Heart, Song(1, 51, "music.example:80")}), StoreResult::Stored);
  std::vector<StoredSong> hearts = HeartedSongs(store, Host);
  ASSERT_EQ(hearts.size(), 1u);
  EXPECT_EQ(hearts[0].id, 9007199254740993);
  EXPECT_EQ(hearts[0].title, song.title);
  EXPECT_EQ(hearts[0].artists, song.artists);
  EXPECT_EQ(hearts[0].album, song.album);
  EXPECT_EQ(hearts[0].durationMs, song.durationMs);
  EXPECT_EQ(hearts[0].coverUrl, song.coverUrl);
  EXPECT_EQ(hearts[0].at, 50);
  EXPECT_EQ(Ids(HeartedSongs(store, "music.example:80")), std::vector<int64_t>{1});
}

TEST_F(StoreTest, KeepsTheHundredNewestPlays) {
  ASSERT_TRUE(OpenUserStore(store, path));
  for (int64_t id = 1; id <= 130; ++id) {
    ASSERT_EQ(SubmitStoreChange(store, {K::Played, Song(id, 1000 + id)}), StoreResult::Stored);
  }
  std::vector<int64_t> ids = Ids(RecentPlays(store, Host));
  ASSERT_EQ(ids.size(), static_cast<size_t>(MaxRecentPlays));
  EXPECT_EQ(ids.front(), 130);
  EXPECT_EQ(ids.back(), 31);
}

// A damaged file and someone else's database are set aside, never opened as ours.
TEST_F(StoreTest, DamagedOrForeignFileIsSetAside) {
  const std::string garbage(8192, 'x');
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& garbage);
  } cases[] = {
      {"not a database",
       [](const std::string& p, const std::string& g) { std::ofstream(p, std::ios::binary) << g; }},
      {"someone else's database",
       [](const std::string& p, const std::string&) {
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         ExecSql(db, "CREATE TABLE notes(text TEXT)");
         sqlite3_close(db);
       }},
      {"a database with a damaged page",
       [](const std::string& p, const std::string& g) {
         UserStore ours;
         OpenUserStore(ours, p);
         for (int i = 0; i < 200; ++i) SubmitStoreChange(ours, {K::Heart, Song(i, i)});
         CloseUserStore(ours);
         std::fstream file(p, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(4096);
         file.write(g.data(), 4096);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/data");
    fs::create_directories(fs::path(path).parent_path());
    c.make(path, garbage);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(OpenUserStore(store, path));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(".bad-"), std::string::npos) << said;
    EXPECT_EQ(SetAsideFiles().size(), 1u);
    EXPECT_EQ(HeartCount(store, Host), 0);
    EXPECT_EQ(SubmitStoreChange(store, {K::Heart, Song(1, 1)}), StoreResult::Stored);
    CloseUserStore(store);
  }
}

TEST_F(StoreTest, OurOwnFileIsNotSetAside) {
  ASSERT_TRUE(OpenUserStore(store, path));
  ASSERT_EQ(SubmitStoreChange(store, {K::Heart, Song(1, 1)}), StoreResult::Stored);
  CloseUserStore(store);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(OpenUserStore(store, path));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(SetAsideFiles().empty());
  EXPECT_TRUE(IsHearted(store, Host, 1));
}

// Two players on one file: a change that finds the other one writing waits,
// is queued, and lands on the retry; nothing either of them hearted is lost.
TEST_F(StoreTest, TwoWritersLoseNoHeart) {
  UserStore other;
  ASSERT_TRUE(OpenUserStore(store, path));
  ASSERT_TRUE(OpenUserStore(other, path));
  ASSERT_EQ(SubmitStoreChange(store, {K::Heart, Song(1, 1)}), StoreResult::Stored);
  ASSERT_EQ(SubmitStoreChange(other, {K::Heart, Song(2, 2)}), StoreResult::Stored);

  ASSERT_EQ(ExecSql(other.db, "BEGIN IMMEDIATE"), SQLITE_OK);  // the other player in mid-write
  EXPECT_EQ(SubmitStoreChange(store, {K::Heart, Song(3, 3)}), StoreResult::Waiting);
  EXPECT_EQ(SubmitStoreChange(store, {K::Unheart, Song(1, 4)}), StoreResult::Waiting);
  EXPECT_TRUE(IsHearted(store, Host, 3)) << "a queued heart shows at once";
  EXPECT_FALSE(IsHearted(store, Host, 1)) << "a queued unheart shows at once";
  EXPECT_FALSE(RetryStoreChanges(store));
  ASSERT_EQ(ExecSql(other.db, "COMMIT"), SQLITE_OK);

  EXPECT_TRUE(RetryStoreChanges(store));
  EXPECT_TRUE(store.pending.empty());
  EXPECT_EQ(Ids(HeartedSongs(other, Host)), (std::vector<int64_t>{3, 2}));
  CloseUserStore(other);
}

}  // namespace

namespace {

// A file made before downloads were kept gains their table and keeps its hearts;
// a download's row is updated in its place and comes back whole.
TEST_F(StoreTest, AnOlderFileGainsTheDownloadsTable) {
  fs::create_directories(fs::path(path).parent_path());
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        ExecSql(db,
                "CREATE TABLE hearts(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists TEXT,"
                " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id));"
                "INSERT INTO hearts VALUES('127.0.0.1:4917', 5, 't', 'a', 'b', 1, '', 1);"
                "PRAGMA application_id = 1399734898"),
        SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_TRUE(OpenUserStore(store, path));
  EXPECT_EQ(Ids(HeartedSongs(store, Host)), std::vector<int64_t>{5});
  StoredDownload first{Song(1, 10), StoredDownloadState::Pending, "", 0, 0, "\"e1\""};
  StoredDownload second{Song(2, 10), StoredDownloadState::Pending, "", 0, 0, ""};
  ASSERT_TRUE(PutDownload(store, first));
  ASSERT_TRUE(PutDownload(store, second));
  first.state = StoredDownloadState::Done;
  first.path = "/music/甲 - 歌1.mp3";
  first.size = 123;
  ASSERT_TRUE(PutDownload(store, first));
  CloseUserStore(store);
  ASSERT_TRUE(OpenUserStore(store, path));
  const std::vector<StoredDownload> downloads = StoredDownloads(store, Host);
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0].song.id, 1);  // still first, though changed after the second
  EXPECT_EQ(downloads[0].state, StoredDownloadState::Done);
  EXPECT_EQ(downloads[0].path, first.path);
  EXPECT_EQ(downloads[0].size, 123);
  EXPECT_EQ(downloads[0].etag, "\"e1\"");
  EXPECT_EQ(downloads[0].song.artists, first.song.artists);
  EXPECT_EQ(downloads[1].state, StoredDownloadState::Pending);
  ASSERT_TRUE(RemoveDownload(store, Host, 2));
  EXPECT_EQ(StoredDownloads(store, Host).size(), 1u);
}

}  // namespace

namespace {

// Three hearts in a file of ours at the newest schema, closed.
void MakeStoreWithHearts(const std::string& path) {
  UserStore made;
  ASSERT_TRUE(OpenUserStore(made, path));
  for (int64_t id = 1; id <= 3; ++id) {
    ASSERT_EQ(SubmitStoreChange(made, {K::Heart, Song(id, id)}), StoreResult::Stored);
  }
  CloseUserStore(made);
}

// Another program writes to the file during the start: the open waits for it or reads past it,
// and the file with its hearts is kept, never set aside.
TEST_F(StoreTest, ABusyFileIsWaitedForNotSetAside) {
  const struct {
    const char* name;
    bool older;  // a schema step must be written, so the open has to wait for the writer
  } cases[] = {{"a file at the newest schema", false}, {"a file needing a schema step", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/data");
    MakeStoreWithHearts(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    if (c.older) {
      ASSERT_EQ(ExecSql(other, "DROP TABLE downloads; PRAGMA user_version = 0"), SQLITE_OK);
    }
    ASSERT_EQ(ExecSql(other, "BEGIN IMMEDIATE; INSERT INTO dislikes SELECT * FROM hearts"), SQLITE_OK);
    // The other program ends its transaction a while into our start (it held it 3 s in the field).
    std::thread writer([other] {
      usleep(1000 * 1000);
      ExecSql(other, "COMMIT");
    });
    testing::internal::CaptureStderr();
    const bool opened = OpenUserStore(store, path);
    const std::string said = testing::internal::GetCapturedStderr();
    writer.join();
    sqlite3_close(other);
    ASSERT_TRUE(opened);
    EXPECT_EQ(said.find("kept as"), std::string::npos) << said;
    EXPECT_TRUE(SetAsideFiles().empty());
    EXPECT_EQ(HeartCount(store, Host), 3);
    EXPECT_EQ(SubmitStoreChange(store, {K::Heart, Song(4, 4)}), StoreResult::Stored);
    EXPECT_TRUE(IsDisliked(store, Host, 1)) << "the other program's write is there too";
    CloseUserStore(store);
  }
}

// Runs `body` in a child process, as another user when `uid` is not 0 (root ignores file modes);
// the child's exit code is the number of checks that failed, each said on stderr.
int InChild(uid_t uid, const std::function<int()>& body) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

int Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "failed: %s\n", what);
  return ok ? 0 : 1;
}

// A full disk (a file-size limit of 0: every write that would grow a file fails) and a read-only
// file (root's, mode 0644, opened by another user, since root ignores file modes) keep the hearts readable
// and refuse a change visibly; the file is never set aside, and once writable again it still holds
// everything.
TEST_F(StoreTest, AFullDiskOrReadOnlyFileKeepsItsHeartsAndRefusesChanges) {
  const struct {
    const char* name;
    uid_t uid;
    bool limitSize;
    bool folderWritable;  // by the child: where SQLite can make the WAL index beside a read-only file
    StoreResult refused;
    const char* text;
  } cases[] = {
      {"full disk", 0, true, true, StoreResult::DiskFull, "无法保存：磁盘已满"},
      {"read-only file", 65534, false, true, StoreResult::ReadOnly, "无法保存：文件只读"},
      {"read-only file in a read-only folder", 65534, false, false, StoreResult::ReadOnly,
       "无法保存：文件只读"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir + "/data");
    MakeStoreWithHearts(path);
    for (const std::string& folder : {dir, dir + "/data", dir + "/data/sonabri"}) chmod(folder.c_str(), 0755);
    chmod(path.c_str(), 0644);
    if (c.folderWritable) {
      ASSERT_EQ(chown((dir + "/data/sonabri").c_str(), c.uid, c.uid), 0);
    }
    const std::string storePath = path;
    const int failed = InChild(c.uid, [&]() {
      if (c.limitSize) {
        // The WAL index exists before the disk fills, as it does for a player already running.
        sqlite3* keeper = nullptr;
        sqlite3_open(storePath.c_str(), &keeper);
        ExecSql(keeper, "SELECT count(*) FROM hearts");
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_FSIZE, &none) != 0) return 50;
      }
      UserStore child;
      int failures = Check(OpenUserStore(child, storePath), "opens");
      failures += Check(HeartCount(child, Host) == 3, "the hearts are shown");
      const StoreResult result = SubmitStoreChange(child, {K::Heart, Song(9, 9)});
      failures += Check(result == c.refused, "the change is refused for its reason");
      failures += Check(std::string(StoreResultText(result)) == c.text, "the user is told why");
      failures += Check(!IsHearted(child, Host, 9), "a refused heart does not show");
      failures += Check(child.pending.empty(), "a refused change is not queued");
      CloseUserStore(child);
      return failures;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(SetAsideFiles().empty());
    ASSERT_TRUE(OpenUserStore(store, path));
    EXPECT_EQ(HeartCount(store, Host), 3) << "the hearts stay once the file can be written again";
    EXPECT_EQ(SubmitStoreChange(store, {K::Heart, Song(9, 9)}), StoreResult::Stored);
    CloseUserStore(store);
  }
}

// A damaged file in a folder the player may not write stays where it is, and is not said to be aside.
TEST_F(StoreTest, ADamagedFileThatCannotBeMovedIsNotClaimedSetAside) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
  for (const std::string& folder : {dir, dir + "/data", dir + "/data/sonabri"}) chmod(folder.c_str(), 0755);
  chmod(path.c_str(), 0644);
  const std::string storePath = path;
  testing::internal::CaptureStderr();
  const int failed = InChild(65534, [&]() {
    UserStore child;
    const bool opened = OpenUserStore(child, storePath);
    CloseUserStore(child);
    return Check(!opened, "a damaged file is not opened as ours");
  });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(failed, 0) << said;
  EXPECT_EQ(said.find("kept as"), std::string::npos) << said;
  EXPECT_NE(said.find("could not be moved aside"), std::string::npos) << said;
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(SetAsideFiles().empty());
}

}  // namespace

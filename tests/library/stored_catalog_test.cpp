// The catalog kept between starts and the watched folder, through the real
// program: a restart serves the stored songs at once and then catches up,
// changes while it runs show within seconds, and a damaged, foreign or
// unwritable catalog file costs a warning, not the service.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>

#include "library/catalog_store.h"
#include "library/folder_keeper.h"
#include "library/scan.h"
#include "library/service.h"
#include "library_fixture.h"

namespace library_test {
namespace {

using namespace std::chrono_literals;

using Songs = std::map<std::string, uint64_t>;

// Every song's title and id, through a search for the album all test songs share.
Songs Listed(int port) {
  Songs songs;
  httplib::Client client("127.0.0.1", port);
  httplib::Result res = client.Get("/search?limit=100&keywords=common");
  // A failed request gives an empty map, which a waiting caller takes as "not yet" and asks again.
  if (!res || res->status != 200) return songs;
  rapidjson::Document json = ParseJson(res->body);
  for (const auto& song : json["result"]["songs"].GetArray())
    songs[song["name"].GetString()] = song["id"].GetUint64();
  return songs;
}

// Ids are not known beforehand, so the expected listings are compared by title alone.
std::set<std::string> Titles(const std::map<std::string, uint64_t>& songs) {
  std::set<std::string> titles;
  for (const auto& [title, id] : songs) titles.insert(title);
  return titles;
}

// The songs listed once `done` holds for them, or after `seconds` whatever they are.
Songs ListedWhen(int port, const std::function<bool(const Songs&)>& done, int seconds = 8) {
  Songs songs;
  // The pause is the loop's step, so a listing that satisfies `done` is returned without it. When
  // time runs out the last listing is returned all the same, so callers check it again.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
    songs = Listed(port);
    if (done(songs)) break;
  }
  return songs;
}

// The whole set must match: a title too many keeps it waiting just as a missing one does.
Songs ListedOnce(int port, const std::set<std::string>& expected) {
  return ListedWhen(port, [&](const Songs& songs) { return Titles(songs) == expected; });
}

// The album "Common" is what Listed searches for; a song made without it would not show there.
void Song(const fs::path& path, const std::string& title) {
  MakeSong(path, {title, {"Band"}, "Common"}, 0.3);
}

// 0 stands for no answer at all, which no HTTP status can be confused with.
int MediaStatus(int port, uint64_t id) {
  httplib::Client client("127.0.0.1", port);
  httplib::Result res = client.Get(("/song/media/outer/url?id=" + std::to_string(id) + ".mp3").c_str());
  return res ? res->status : 0;
}

// Each test gets its own music folder and, apart from it, a folder for the catalog file, so
// writing the catalog is no change in the watched folder. Args gives the same arguments at each
// call, so a second Program in a test opens the file the first one left.
class StoredCatalogTest : public testing::Test {
 protected:
  std::vector<std::string> Args() const {
    return {"--music", folder_.path().string(), "--listen", "127.0.0.1:0", "--db", db_.string()};
  }
  TempDir folder_, cache_;
  // Members are initialised in the order they are declared, so this must stay below cache_.
  fs::path db_ = cache_.path() / "songs.db";
};

TEST_F(StoredCatalogTest, RestartServesTheStoredSongsAtOnceThenCatchesUp) {
  const fs::path& dir = folder_.path();
  Song(dir / "alpha.mp3", "Alpha");
  Song(dir / "bravo.mp3", "Bravo");
  Song(dir / "sub" / "charlie.mp3", "Charlie");
  Songs before;
  {
    Program first(Args());
    int port = PortFromBanner(first.FirstLine());
    ASSERT_GT(port, 0);
    before = Listed(port);
    ASSERT_EQ(Titles(before), (std::set<std::string>{"Alpha", "Bravo", "Charlie"}));
    // The first program must have ended before the files change, or its own watch could store the
    // changes and leave the restart nothing to catch up on.
    kill(first.pid(), SIGTERM);
    ASSERT_EQ(first.WaitForExit(5), 0);
  }
  // While it is stopped: one song removed, one retagged, one renamed, two added.
  fs::remove(dir / "alpha.mp3");
  TagMp3(dir / "bravo.mp3", {"Bravo Two", {"Band"}, "Common"});
  fs::rename(dir / "sub" / "charlie.mp3", dir / "sub" / "charlie-renamed.mp3");
  Song(dir / "delta.mp3", "Delta");
  Song(dir / "new" / "echo.mp3", "Echo");

  Program second(Args());
  // The folder now holds four songs: Bravo Two, Charlie, Delta and Echo. A banner that tells 3 can
  // therefore only come from the stored catalog.
  std::string banner = second.FirstLine();
  int port = PortFromBanner(banner);
  ASSERT_GT(port, 0);
  // Served from the stored catalog before the folder was read again.
  EXPECT_NE(banner.find(" 3 songs "), std::string::npos) << banner;
  Songs after = ListedOnce(port, {"Bravo Two", "Charlie", "Delta", "Echo"});
  // An assertion, since the lookups below use operator[], which would quietly add id 0 for a
  // missing title.
  ASSERT_EQ(Titles(after), (std::set<std::string>{"Bravo Two", "Charlie", "Delta", "Echo"}));
  EXPECT_EQ(after["Bravo Two"], before["Bravo"]) << "the same file keeps its id";
  EXPECT_NE(after["Charlie"], before["Charlie"]) << "a moved file is another song";
  EXPECT_EQ(MediaStatus(port, before["Alpha"]), 404);
  EXPECT_EQ(MediaStatus(port, after["Echo"]), 200);
}

TEST_F(StoredCatalogTest, ChangesWhileRunningShowWithinSeconds) {
  const fs::path& dir = folder_.path();
  Song(dir / "one.mp3", "One");
  Song(dir / "two.mp3", "Two");
  Program program(Args());
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  ASSERT_EQ(Titles(Listed(port)), (std::set<std::string>{"One", "Two"}));

  // The steps build on one another and must keep their order. Two is moved into "new" before that
  // folder is removed, so the last step takes both Two and Four away and leaves One Again.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::set<std::string> expected;
    // Moving a file changes no title, so the titles alone would match before the program had
    // noticed anything. This makes the wait go on until the id differs too.
    bool newIdForTwo = false;
  } steps[] = {
      {"a song in a new folder",
       [&] { Song(dir / "new" / "deeper" / "three.mp3", "Three"); },
       {"One", "Two", "Three"}},
      {"a song in that folder later",
       [&] { Song(dir / "new" / "deeper" / "four.mp3", "Four"); },
       {"One", "Two", "Three", "Four"}},
      {"retagged",
       [&] {
         TagMp3(dir / "one.mp3", {"One Again", {"Band"}, "Common"});
       },
       {"One Again", "Two", "Three", "Four"}},
      {"renamed",
       [&] { fs::rename(dir / "two.mp3", dir / "new" / "two.mp3"); },
       {"One Again", "Two", "Three", "Four"},
       true},
      {"removed", [&] { fs::remove(dir / "new" / "deeper" / "three.mp3"); }, {"One Again", "Two", "Four"}},
      {"folder removed", [&] { fs::remove_all(dir / "new"); }, {"One Again"}},
  };
  Songs songs = Listed(port);
  for (const Step& step : steps) {
    // Taken from the listing the previous step ended with, before the change is made.
    uint64_t two = songs["Two"];
    step.change();
    songs = ListedWhen(port, [&](const Songs& now) {
      // at() throws for a missing title, but the comparison before it has already shown that Two
      // is listed.
      return Titles(now) == step.expected && (!step.newIdForTwo || now.at("Two") != two);
    });
    EXPECT_EQ(Titles(songs), step.expected) << step.what;
    if (step.newIdForTwo) {
      EXPECT_NE(songs["Two"], two) << "a moved file is another song";
    }
  }
}

TEST_F(StoredCatalogTest, DamagedOrForeignFileIsSetAsideAndRebuilt) {
  Song(folder_.path() / "one.mp3", "One");
  // A sound SQLite database, but with a table that is not the catalog's; the other maker writes
  // bytes that are no database at all.
  auto foreign = [](const fs::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE photos(name TEXT); INSERT INTO photos VALUES('cat.jpg');", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
  };
  auto damaged = [](const fs::path& path) {
    std::ofstream(path, std::ios::binary) << std::string(8192, '\x5a');
  };
  for (const std::function<void(const fs::path&)>& make :
       {std::function<void(const fs::path&)>(foreign), {damaged}}) {
    // Emptied for each kind of file, so the count at the end covers this kind only.
    fs::remove_all(cache_.path());
    fs::create_directories(cache_.path());
    make(db_);
    std::string original = ReadFile(db_);
    // The first start must set the file aside and warn. The second opens the rebuilt catalog and
    // must not warn, or every start would cost a rebuild.
    for (int start = 0; start < 2; ++start) {
      Program program(Args());
      int port = PortFromBanner(program.FirstLine());
      ASSERT_GT(port, 0);
      EXPECT_EQ(Titles(Listed(port)), (std::set<std::string>{"One"}));
      EXPECT_EQ(program.Warnings().find("set aside") != std::string::npos, start == 0) << program.Warnings();
      kill(program.pid(), SIGTERM);
      EXPECT_EQ(program.WaitForExit(5), 0);
    }
    int setAside = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache_.path())) {
      if (entry.path().filename().string().starts_with("songs.db.broken-")) {
        ++setAside;
        EXPECT_TRUE(ReadFile(entry.path()) == original) << "the set-aside file is kept as it was";
      }
    }
    // Still one after two starts: the rebuilt catalog was not set aside in its turn.
    EXPECT_EQ(setAside, 1);
  }
}

TEST_F(StoredCatalogTest, UnwritableCacheFolderKeepsTheCatalogInMemory) {
  Song(folder_.path() / "one.mp3", "One");
  // No folder can be made below a regular file, not even by root, whom permission bits would not
  // stop.
  std::ofstream(cache_.path() / "a-file") << "not a folder";
  Program program({"--music", folder_.path().string(), "--listen", "127.0.0.1:0"},
                  (cache_.path() / "a-file" / "cache").string());
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  EXPECT_EQ(Titles(Listed(port)), (std::set<std::string>{"One"}));
  EXPECT_NE(program.Warnings().find("in memory"), std::string::npos) << program.Warnings();
}

TEST_F(StoredCatalogTest, TwoServicesShareOneCatalogFile) {
  Song(folder_.path() / "one.mp3", "One");
  // Both are started before either banner is read, so their first scans can meet at the same new
  // file.
  Program first(Args()), second(Args());
  int firstPort = PortFromBanner(first.FirstLine()), secondPort = PortFromBanner(second.FirstLine());
  ASSERT_GT(firstPort, 0);
  ASSERT_GT(secondPort, 0);
  Song(folder_.path() / "two.mp3", "Two");
  // Each service must list the new song itself, whichever of them stored it.
  for (int port : {firstPort, secondPort})
    EXPECT_EQ(Titles(ListedOnce(port, {"One", "Two"})), (std::set<std::string>{"One", "Two"})) << port;
  EXPECT_EQ(first.Warnings().find("cannot"), std::string::npos) << first.Warnings();
  EXPECT_EQ(second.Warnings().find("cannot"), std::string::npos) << second.Warnings();
}

// In one process, so a ThreadSanitizer build sees the watch, the rescans and
// the requests together.
TEST_F(StoredCatalogTest, RequestsAreAnsweredWhileRescansReplaceTheCatalog) {
  std::set<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    Song(folder_.path() / ("song" + std::to_string(i) + ".mp3"), "Song " + std::to_string(i));
    expected.insert("Song " + std::to_string(i));
  }
  std::string error;
  std::shared_ptr<library::CatalogStore> store = library::CatalogStore::Open(db_, [](const std::string&) {});
  // The catalog is filled by hand before the server opens, so the clients find all 20 songs from
  // their first request on.
  std::optional<library::FolderChanges> scanned =
      library::ScanFolderChanges(folder_.path(), [](const std::string&) {}, error, {});
  ASSERT_TRUE(scanned) << error;
  ASSERT_TRUE(store->Apply(*scanned, [](const std::string&) {}));
  auto live = std::make_shared<library::LiveCatalog>(store);
  library::MusicServer server;
  int port = server.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  library::InstallRoutes(server, live);
  library::FolderKeeper keeper(folder_.path(), *live, [](const std::string&) {});
  keeper.Start();
  // From here on a failed check must not return early: destroying a thread that was not joined
  // ends the whole process. Hence only EXPECT below.
  std::thread serving([&] { server.Serve(); });

  std::atomic<bool> done = false;
  std::atomic<int> unanswered = 0, answered = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c) {
    clients.emplace_back([&] {
      while (!done) {
        // The first 20 songs are never removed, so a shorter listing means a failed request or a
        // catalog seen half replaced.
        if (Listed(port).size() < 20) ++unanswered;
        ++answered;
      }
    });
  }
  // Rounds 0, 2 and 4 leave their song and rounds 1, 3 and 5 take it away again, so 23 songs
  // remain. The pause gives the keeper time to begin on the addition before the removal comes.
  for (int round = 0; round < 6; ++round) {
    fs::path added = folder_.path() / "added" / std::to_string(round) / "song.mp3";
    Song(added, "Added " + std::to_string(round));
    std::this_thread::sleep_for(400ms);
    if (round % 2)
      fs::remove_all(added.parent_path());
    else
      expected.insert("Added " + std::to_string(round));
  }
  // Waited for while the clients still ask, so the last rescans also run under load.
  Songs last = ListedOnce(port, expected);
  // Must come before the joins, as the clients loop until it is set.
  done = true;
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(Titles(last), expected);
  EXPECT_EQ(unanswered, 0);
  // Without this, clients that never finished a request would pass the check above.
  EXPECT_GT(answered, 0);
  // Stopped before the join, which waits for Serve to return.
  server.Stop();
  serving.join();
  keeper.Stop();
}

}  // namespace
}  // namespace library_test

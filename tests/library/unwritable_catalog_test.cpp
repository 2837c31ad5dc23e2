// A catalog file that opens but cannot be written, on a small filesystem of
// its own (a tmpfs, mounted when the tests may): a full disk or a read-only
// one. Songs that cannot be stored are kept in memory and served, with one
// warning.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>

#include "library/catalog_store.h"
#include "library/folder_keeper.h"
#include "library/scan.h"
#include "library/service.h"
#include "library_fixture.h"

namespace library_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Puts a catalog file on a small tmpfs, takes away the room or the right to write, and checks that
// a search still counts every song. In all three tests the database is created while the disk is
// still writable, so later only storing new songs can fail. The first two run the whole program as
// a child process and ask it over HTTP; the third builds store, server and keeper in this process.
// SongCount is the common probe: it searches for the word that MakeSongs puts in each song.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size) : options_("size=" + size) {
    // Mounting needs privileges; on failure mounted_ stays false and the tests skip themselves.
    mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options_.c_str()) == 0;
  }
  ~SmallDisk() {
    // A lazy unmount works even while a file there is still open. This body runs before dir_ is
    // destroyed, so the directory is no longer a mount point when TempDir goes.
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return dir_.path(); }
  bool MakeReadOnly() {
    // A remount keeps the files and changes only the flags; the size is passed again so that it
    // stays. Linux refuses it while a file there is open for writing, so the callers close the
    // catalog first.
    return mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options_.c_str()) == 0;
  }
  // Takes every free byte.
  void Fill() {
    int fd = open((dir_.path() / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string block(4096, 'f');
    // A short write still counts as progress; the loop ends when a write stores nothing, which is
    // when the disk is full.
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) close(fd);
  }

 private:
  TempDir dir_;
  std::string options_;
  bool mounted_ = false;
};

// Gives -1 for no answer or a status other than 200, so a failed request differs from an empty
// result, which is 0.
int SongCount(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(5);
  httplib::Result res = client.Get("/search?keywords=common");
  if (!res || res->status != 200) return -1;
  return ParseJson(res->body)["result"]["songCount"].GetInt();
}

// Asks again every 100 ms for up to ten seconds and returns the last count seen, so a failed check
// prints the real number.
int CountWhen(int port, int expected) {
  int count = -1;
  for (auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(100ms)) {
    count = SongCount(port);
    if (count == expected) break;
  }
  return count;
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The range excludes `to`: 0 to 5 and then 5 to 8 make eight different files.
void MakeSongs(const fs::path& folder, int from, int to) {
  for (int i = from; i < to; ++i)
    MakeSong(folder / ("song" + std::to_string(i) + ".mp3"),
             {"Song " + std::to_string(i), {"Band"}, "Common"}, 0.1);
}

TEST(UnwritableCatalogTest, AFullDiskStillServesEverySongWithOneWarning) {
  SmallDisk disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root): the full disk is not tried";
  fs::path db = disk.path() / "songs.db";
  {
    std::unique_ptr<library::CatalogStore> made = library::CatalogStore::Open(db, [](const std::string&) {});
    ASSERT_FALSE(made->inMemory());
  }
  disk.Fill();
  TempDir folder;
  MakeSongs(folder.path(), 0, 300);
  // The second start meets the same full disk, so it too must serve all 300 songs and warn once.
  for (int start = 0; start < 2; ++start) {
    Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0", "--db", db.string()});
    int port = PortFromBanner(program.FirstLine());
    ASSERT_GT(port, 0);
    EXPECT_EQ(CountWhen(port, 300), 300) << "start " << start;
    kill(program.pid(), SIGTERM);
    EXPECT_EQ(program.WaitForExit(10), 0);
    std::string warnings = program.Warnings();
    EXPECT_EQ(Occurrences(warnings, "in memory"), 1) << warnings;
    EXPECT_EQ(warnings.find("no MP3 files"), std::string::npos) << warnings;
  }
}

TEST(UnwritableCatalogTest, AReadOnlyDiskServesTheStoredSongsAndThoseAddedLater) {
  SmallDisk disk("4m");
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): the read-only disk is not tried";
  fs::path db = disk.path() / "songs.db";
  TempDir folder;
  MakeSongs(folder.path(), 0, 5);
  std::vector<std::string> args = {"--music",  folder.path().string(), "--listen", "127.0.0.1:0", "--db",
                                   db.string()};
  {
    Program program(args);
    int port = PortFromBanner(program.FirstLine());
    ASSERT_GT(port, 0);
    ASSERT_EQ(CountWhen(port, 5), 5);
    // The program must have exited before the remount below, or its open catalog could block it.
    kill(program.pid(), SIGTERM);
    ASSERT_EQ(program.WaitForExit(10), 0);
  }
  if (!disk.MakeReadOnly())
    GTEST_SKIP() << "cannot make the tmpfs read-only: the read-only disk is not tried";
  MakeSongs(folder.path(), 5, 8);
  Program program(args);
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  EXPECT_EQ(CountWhen(port, 8), 8) << "songs added while the disk was read-only";
  MakeSongs(folder.path(), 8, 10);
  EXPECT_EQ(CountWhen(port, 10), 10) << "songs added while the service runs";
  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.WaitForExit(10), 0);
  EXPECT_EQ(Occurrences(program.Warnings(), "in memory"), 1) << program.Warnings();
}

// In one process, so a ThreadSanitizer build sees requests reading the
// catalog while a rescan moves it from the file into memory.
TEST(UnwritableCatalogTest, RequestsAreAnsweredWhileTheCatalogMovesIntoMemory) {
  SmallDisk disk("4m");
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): the read-only disk is not tried";
  TempDir folder;
  MakeSongs(folder.path(), 0, 20);
  auto quiet = [](const std::string&) {};
  std::string error;
  {
    std::unique_ptr<library::CatalogStore> store =
        library::CatalogStore::Open(disk.path() / "songs.db", quiet);
    std::optional<library::FolderChanges> scanned =
        library::ScanFolderChanges(folder.path(), quiet, error, {});
    ASSERT_TRUE(scanned) << error;
    ASSERT_TRUE(store->Apply(*scanned, quiet));
  }
  if (!disk.MakeReadOnly())
    GTEST_SKIP() << "cannot make the tmpfs read-only: the read-only disk is not tried";
  std::shared_ptr<library::CatalogStore> store = library::CatalogStore::Open(disk.path() / "songs.db", quiet);
  ASSERT_FALSE(store->inMemory());
  auto live = std::make_shared<library::LiveCatalog>(store);
  library::MusicServer server;
  int port = server.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  library::InstallRoutes(server, live);
  std::thread serving([&] { server.Serve(); });
  std::atomic<bool> done = false;
  std::atomic<int> unanswered = 0, answered = 0;
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c) {
    clients.emplace_back([&] {
      while (!done) {
        // A failed request gives -1, so this catches both a lost answer and a catalog seen half
        // filled. Counts from 20 to 25 are right during the move.
        if (SongCount(port) < 20) ++unanswered;
        ++answered;
      }
    });
  }
  std::vector<std::string> warnings;
  // The callback appends without a lock, so warnings is read only after keeper.Stop().
  library::FolderKeeper keeper(folder.path(), *live,
                               [&](const std::string& text) { warnings.push_back(text); });
  MakeSongs(folder.path(), 20, 25);
  keeper.Start();
  int count = CountWhen(port, 25);
  done = true;
  // The clients finish before the server stops; otherwise their last requests would count as
  // unanswered. The checks wait until every thread is joined, since an ASSERT that returned
  // earlier would destroy a running std::thread and end the process.
  for (std::thread& client : clients) client.join();
  keeper.Stop();
  server.Stop();
  serving.join();
  EXPECT_EQ(count, 25);
  EXPECT_TRUE(store->inMemory());
  EXPECT_EQ(unanswered, 0);
  EXPECT_GT(answered, 0);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("in memory"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace library_test

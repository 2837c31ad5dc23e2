// The program's start and end around its first scan: a port already served
// is refused before any scanning, and a signal during a long first scan ends
// the service within seconds, leaving a catalog file that is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>

#include "library_fixture.h"

namespace library_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int SongCount(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(5);
  httplib::Result res = client.Get("/search?keywords=common");
  if (!res || res->status != 200) return -1;
  return ParseJson(res->body)["result"]["songCount"].GetInt();
}

TEST(StartupTest, ASecondServiceOnAServedPortExitsWithAnErrorBeforeScanning) {
  TempDir one, other, cache;
  MakeSong(one.path() / "one.mp3", {"One", {"Band"}, "Common"}, 0.3);
  for (int i = 0; i < 3; ++i)
    MakeSong(other.path() / ("other" + std::to_string(i) + ".mp3"), {"Other", {"Band"}, "Common"}, 0.3);
  Program first({"--music", one.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(first.FirstLine());
  ASSERT_GT(port, 0);

  fs::path db = cache.path() / "other.db";
  Program second({"--music", other.path().string(), "--listen", "127.0.0.1:" + std::to_string(port), "--db",
                  db.string()});
  EXPECT_EQ(second.WaitForExit(10), 1) << "the second service did not give up the port";
  EXPECT_NE(second.Warnings().find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << second.Warnings();
  EXPECT_FALSE(fs::exists(db)) << "the second service made its catalog before it had a port";
  // Every answer comes from the first service's catalog.
  int others = 0;
  for (int i = 0; i < 20; ++i) others += SongCount(port) != 1;
  EXPECT_EQ(others, 0) << "of 20 searches";
}

// Copies of one small song in folders of a thousand.
void MakeManySongs(const fs::path& folder, int count) {
  fs::path first = folder / "model.mp3.part";
  MakeSong(first, {"Many", {"Band"}, "Common"}, 0.1);
  std::string bytes = ReadFile(first);
  fs::remove(first);
  for (int i = 0; i < count; ++i) {
    fs::path sub = folder / std::to_string(i / 1000);
    if (i % 1000 == 0) fs::create_directories(sub);
    std::ofstream(sub / ("song" + std::to_string(i) + ".mp3"), std::ios::binary) << bytes;
  }
}

int StoredSongs(const fs::path& db, std::string* integrity = nullptr) {
  sqlite3* handle = nullptr;
  int count = -1;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* row = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM songs", -1, &row, nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW)
      count = sqlite3_column_int(row, 0);
    sqlite3_finalize(row);
    if (integrity && sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &row, nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW)
      *integrity = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    sqlite3_finalize(row);
  }
  sqlite3_close(handle);
  return count;
}

TEST(StartupTest, SigtermDuringAFirstScanEndsTheServiceWithinSeconds) {
  constexpr int kSongs = 30000;
  TempDir folder, cache;
  MakeManySongs(folder.path(), kSongs);
  fs::path db = cache.path() / "songs.db";
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0", "--db", db.string()});
  // Once the scan has stored its first songs (its log grows past the empty
  // tables), it is under way. The file is not opened here while the service
  // writes it.
  auto logged = [log = fs::path(db.string() + "-wal")] {
    std::error_code ec;
    uintmax_t size = fs::file_size(log, ec);
    return ec ? 0 : size;
  };
  for (auto until = Clock::now() + 60s; Clock::now() < until && logged() < 256 * 1024;)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(logged(), 256u * 1024) << "the scan stored nothing within a minute";
  auto signalled = Clock::now();
  kill(program.pid(), SIGTERM);
  int status = program.WaitForExit(60);
  double seconds = std::chrono::duration<double>(Clock::now() - signalled).count();
  std::string integrity;
  int stored = StoredSongs(db, &integrity);
  std::printf("SIGTERM during a first scan of %d songs: ended after %.2f s with %d stored\n", kSongs, seconds,
              stored);
  EXPECT_EQ(status, 0);
  EXPECT_LT(seconds, 3.0) << "the service went on scanning after SIGTERM";
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, kSongs) << "the scan went on to the end";
  EXPECT_EQ(integrity, "ok");
}

}  // namespace
}  // namespace library_test

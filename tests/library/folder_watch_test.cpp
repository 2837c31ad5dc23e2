// The real program's folder keeper after folders and files move: a folder
// moved out of the music folder is no longer watched, and a file replaced at
// the same path serves its own cover.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>

#include "library_fixture.h"

namespace library_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A failed request or any status but 200 gives an empty set, so polling callers just ask again.
// The search word is the album name "Common" the songs here share, which makes the result the list
// of songs served.
std::set<std::string> Titles(int port) {
  std::set<std::string> titles;
  httplib::Client client("127.0.0.1", port);
  httplib::Result res = client.Get("/search?limit=100&keywords=common");
  if (!res || res->status != 200) return titles;
  rapidjson::Document json = ParseJson(res->body);
  for (const auto& song : json["result"]["songs"].GetArray()) titles.insert(song["name"].GetString());
  return titles;
}

// Checks at once, then about every 50 ms. The last call after the deadline counts a condition that
// came true during the final sleep.
bool Eventually(const std::function<bool()>& done, std::chrono::seconds within = 10s) {
  for (auto until = Clock::now() + within; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
    if (done()) return true;
  }
  return done();
}

// The inodes of the folders a process watches, read from its inotify
// descriptors' entries in /proc.
std::set<uint64_t> WatchedInodes(pid_t pid) {
  std::set<uint64_t> inodes;
  fs::path process = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const fs::directory_entry& fd : fs::directory_iterator(process / "fd", ec)) {
    // A descriptor closed since the listing leaves an empty link here, which is skipped like one
    // of another kind.
    if (fs::read_symlink(fd.path(), ec).string() != "anon_inode:inotify") continue;
    std::ifstream info(process / "fdinfo" / fd.path().filename());
    std::string line;
    while (std::getline(info, line)) {
      size_t at = line.find(" ino:");
      // The kernel writes the inode in hexadecimal: "inotify wd:1 ino:9e7e sdev:..." gives 0x9e7e,
      // 40574. The 5 skips " ino:", and stoull stops at the space after the digits.
      if (line.rfind("inotify wd:", 0) == 0 && at != std::string::npos)
        inodes.insert(std::stoull(line.substr(at + 5), nullptr, 16));
    }
  }
  return inodes;
}

// A path that can't be read gives 0, from the zeroed struct.
uint64_t InodeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return uint64_t(info.st_ino);
}

TEST(FolderWatchTest, AFolderMovedOutOfTheMusicFolderIsNoLongerWatched) {
  TempDir folder, elsewhere;
  MakeSong(folder.path() / "top.mp3", {"Top", {"Band"}, "Common"}, 0.3);
  MakeSong(folder.path() / "sub" / "deeper" / "inner.mp3", {"Inner", {"Band"}, "Common"}, 0.3);
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  // Taken before the move, since these paths are gone after it. A rename within one file system
  // keeps the inodes, so the numbers name the same folders wherever they go.
  uint64_t sub = InodeOf(folder.path() / "sub"), deeper = InodeOf(folder.path() / "sub" / "deeper");
  // Without this wait, the missing watch later on could mean only that it had not been set yet.
  ASSERT_TRUE(Eventually([&] { return WatchedInodes(program.pid()).count(deeper) == 1; }));

  fs::rename(folder.path() / "sub", elsewhere.path() / "sub");
  ASSERT_TRUE(Eventually([&] { return Titles(port) == std::set<std::string>{"Top"}; }));
  // Both folders are looked up in one reading of the descriptors, and the inner one must go as
  // well as the one that was moved.
  bool dropped = Eventually([&] {
    std::set<uint64_t> watched = WatchedInodes(program.pid());
    return !watched.count(sub) && !watched.count(deeper);
  });
  EXPECT_TRUE(dropped) << "the moved folder is still watched";

  // Moved back in, it is watched and listed again.
  fs::rename(elsewhere.path() / "sub", folder.path() / "sub");
  EXPECT_TRUE(Eventually([&] { return Titles(port) == std::set<std::string>{"Top", "Inner"}; }));
  EXPECT_TRUE(Eventually([&] { return WatchedInodes(program.pid()).count(deeper) == 1; }));
}

TEST(FolderWatchTest, AFileReplacedAtTheSamePathServesItsNewCover) {
  TempDir folder, elsewhere;
  MakeSong(folder.path() / "song.mp3", {"Song", {"Band"}, "Common", FakeJpeg(1)}, 0.3);
  Program program({"--music", folder.path().string(), "--listen", "127.0.0.1:0"});
  int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  httplib::Client client("127.0.0.1", port);
  httplib::Result found = client.Get("/search?keywords=song");
  ASSERT_TRUE(found);
  // The address is built once and asked for twice, so the second answer must come from the new
  // file under the old id.
  std::string cover =
      "/cover/" + std::to_string(ParseJson(found->body)["result"]["songs"][0]["id"].GetUint64()) + ".jpg";
  httplib::Result first = client.Get(cover.c_str());
  ASSERT_TRUE(first);
  // The first cover is served before the swap, so anything kept from it would show up in the
  // second answer. Comparing inside ASSERT_TRUE keeps the raw bytes out of a failure message.
  ASSERT_TRUE(first->body == FakeJpeg(1));

  // Written elsewhere and renamed into place, so the path goes from one whole file to the other.
  // The new title is what tells the test that the change was taken in.
  MakeSong(elsewhere.path() / "song.mp3", {"Song Again", {"Band"}, "Common", FakeJpeg(2)}, 0.3);
  fs::rename(elsewhere.path() / "song.mp3", folder.path() / "song.mp3");
  ASSERT_TRUE(Eventually([&] { return Titles(port) == std::set<std::string>{"Song Again"}; }));
  httplib::Result second = client.Get(cover.c_str());
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->body == FakeJpeg(2)) << "the cover of the replaced file is served";
}

}  // namespace
}  // namespace library_test

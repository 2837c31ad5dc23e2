// The rule that makes a song local: a loopback service, an absolute path, a
// regular file this user may read; anything else is a song to download.
#include "service/local_song.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "service/http.h"

namespace {

namespace fs = std::filesystem;

// Tests three checks around playing a song from disk: which service hosts are loopback, which
// files LocalSongFile accepts, and which reply texts LocalPathFromReply keeps. LocalSongFile
// answers with the song's own localPath or an empty string. It depends on the global ApiBase as
// well as on the file, so the file test has to set that address and put it back afterwards.
TEST(LocalSongTest, OnlyALoopbackServiceIsBelieved) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {{"127.0.0.1:4917", true}, {"127.0.0.1", true},
               {"127.3.2.1:80", true},   {"localhost:4917", true},
               {"[::1]:4917", true},     {"192.0.2.1:4917", false},
               {"music.example", false}, {"127.0.0.1.example:80", false},
               {"127.evil:80", false},   {"[::1:80", false},
               {"1.127.0.0.1", false},   {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsLoopbackApiHost(c.host), c.loopback) << c.host;
}

TEST(LocalSongTest, AFileCountsOnlyWhileItIsARegularFileThisUserMayRead) {
  const fs::path dir = fs::temp_directory_path() / ("sonabri-local-" + std::to_string(getpid()));
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "song.mp3") << "ID3";
  std::ofstream(dir / "locked.mp3") << "ID3";
  chmod((dir / "locked.mp3").c_str(), 0);
  // The link case expects the link's own path back, not the path of the song it points to.
  fs::create_symlink(dir / "song.mp3", dir / "link.mp3");
  const std::string api = ApiBase;
  ApiBase = "127.0.0.1:4917";
  const bool root = geteuid() == 0;  // root reads a file whatever its mode
  const struct {
    std::string path;
    bool local;
  } cases[] = {{(dir / "song.mp3").string(), true},
               {(dir / "link.mp3").string(), true},
               {(dir / "folder").string(), false},
               {(dir / "gone.mp3").string(), false},
               {(dir / "locked.mp3").string(), root},
               {"/dev/null", false},
               {"", false}};
  for (const auto& c : cases) {
    Song song;
    song.localPath = c.path;
    EXPECT_EQ(LocalSongFile(song), c.local ? c.path : "") << c.path;
  }
  // This file was accepted in the table above, so the empty answer here can only come from the
  // changed ApiBase.
  Song song;
  song.localPath = (dir / "song.mp3").string();
  ApiBase = "192.0.2.1:4917";
  EXPECT_EQ(LocalSongFile(song), "") << "a path from a service elsewhere was believed";
  ApiBase = api;
  fs::remove_all(dir);
}

TEST(LocalSongTest, AReplyGivesOnlyAnAbsolutePathWithoutNul) {
  // The explicit length 4 keeps the bytes after the NUL. Built from the bare literal, the string
  // would end at "/a", an acceptable absolute path, and the case would test nothing.
  const std::string nul("/a\0b", 4);
  const struct {
    std::string text;
    std::string kept;
  } cases[] = {{"/home/u/Music/a.mp3", "/home/u/Music/a.mp3"},
               {"Music/a.mp3", ""},
               {"", ""},
               {nul, ""},
               {"/" + std::string(5000, 'a'), ""}};
  for (const auto& c : cases) EXPECT_EQ(LocalPathFromReply(c.text.data(), c.text.size()), c.kept) << c.text;
}

}  // namespace

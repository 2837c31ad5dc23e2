// Several --music folders served as one: the songs of each are found, a song
// added to any of them later is found too, and an unreadable one is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "library_fixture.h"

namespace library_test {
namespace {

// Runs the real program on folders of generated songs and judges it by its HTTP answers and its
// exit status. Listening on port 0 lets the system choose a free port, so a test must read the
// banner before it can send a request. Finds makes one search, and FindsWithin repeats it for
// changes that the folder watch picks up later. Settled reads the status answer through
// StatusNumber, so that a test can wait for a rescan to end and compare the counts before and
// after.
bool Finds(int port, const std::string& word) {
  httplib::Client client("127.0.0.1", port);
  httplib::Result res = client.Get("/search?keywords=" + word);
  return res && res->status == 200 && res->body.find("\"songCount\":1") != std::string::npos;
}

// The limit is checked only between searches, so one slow search can overrun it, and a limit of 0
// gives false without asking.
bool FindsWithin(int port, const std::string& word, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Finds(port, word)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(SeveralFoldersTest, EveryFoldersSongsAreServedAndWatched) {
  TempDir first, second, third;
  // Artist and album are the same throughout, so only the title tells the songs apart.
  MakeSong(first.path() / "alpha.mp3", {"Alphasong", {"Artist"}, "Album"});
  MakeSong(second.path() / "deep" / "bravo.mp3", {"Bravosong", {"Artist"}, "Album"});
  MakeSong(third.path() / "charlie.mp3", {"Charliesong", {"Artist"}, "Album"});
  Program program({"--music", first.path().string(), "--music", second.path().string(), "--music",
                   third.path().string(), "--listen", "127.0.0.1:0"});
  const std::string banner = program.FirstLine();
  const int port = PortFromBanner(banner);
  ASSERT_GT(port, 0) << banner;
  // Finds, not FindsWithin: all three songs must be there as soon as the banner is printed.
  for (const char* word : {"alphasong", "bravosong", "charliesong"}) {
    EXPECT_TRUE(Finds(port, word)) << word << " not served; " << banner;
  }
  // The player's download of a song the first folder holds is left out of searches there too.
  MakeSong(second.path() / "Sonabri" / "alpha copy.mp3", {"Alphasong", {"Artist"}, "Album"});
  // Added after the start, to the second folder: its watch follows the link.
  MakeSong(second.path() / "deep" / "delta.mp3", {"Deltasong", {"Artist"}, "Album"});
  // The copy of alpha was written before this song, so waiting for this one also gives the watch
  // time to meet the copy before the last check below.
  EXPECT_TRUE(FindsWithin(port, "deltasong", 30)) << "a song added to the second folder was not found";
  EXPECT_FALSE(Finds(port, "echosong")) << "a song of no folder was found";
  // Listing the copy too would make songCount 2, which Finds answers with false.
  EXPECT_TRUE(Finds(port, "alphasong")) << "the downloaded copy was listed beside its song";
}

// ./run hands over the player's settings file: its folders, when it names any, replace --music.
TEST(SeveralFoldersTest, TheSettingsFilesFoldersReplaceTheGivenOne) {
  TempDir given, first, second, config;
  MakeSong(given.path() / "given.mp3", {"Givensong", {"Artist"}, "Album"});
  MakeSong(first.path() / "alpha.mp3", {"Alphasong", {"Artist"}, "Album"});
  MakeSong(second.path() / "bravo.mp3", {"Bravosong", {"Artist"}, "Album"});
  // Each case pairs search words with whether they must be found. The songs that must be missing
  // matter as much: they show that the folders were replaced in the first case and that --music
  // stood in the other two.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::pair<const char*, bool>> found;
  } cases[] = {
      {"two folders named",
       "{\"library.folders\": [\"" + first.path().string() + "\", \"" + second.path().string() + "\"]}",
       {{"alphasong", true}, {"bravosong", true}, {"givensong", false}}},
      {"none named", "{\"download.minFreeMb\": 5}", {{"givensong", true}, {"alphasong", false}}},
      {"a damaged file", "{\"library.folders\": [", {{"givensong", true}, {"alphasong", false}}},
  };
  for (const auto& c : cases) {
    const fs::path file = config.path() / "settings.json";
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // program starts. Opening it truncates, so nothing of the former case remains.
    std::ofstream(file) << c.text;
    Program program(
        {"--music", given.path().string(), "--folders-from", file.string(), "--listen", "127.0.0.1:0"});
    const std::string banner = program.FirstLine();
    const int port = PortFromBanner(banner);
    ASSERT_GT(port, 0) << c.what << ": " << banner;
    for (const auto& [word, expected] : c.found)
      EXPECT_EQ(Finds(port, word), expected) << c.what << ": " << word;
  }
}

// The number a status answer gives for `name`, or -1.
long StatusNumber(const std::string& body, const std::string& name) {
  // The value starts after the name, its two quotes and the colon: "rescans" has 7 letters, so 10
  // characters past the match. atol stops at the first character that is no digit.
  const size_t at = body.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::atol(body.c_str() + at + name.size() + 3);
}

// True once no scan runs and more than rescansAbove have been counted; "scanning" alone could be
// false before the rescan has begun. The body is handed back even on false, for the failure
// messages, and is empty when no answer came.
bool Settled(int port, long rescansAbove, std::string& body) {
  httplib::Client client("127.0.0.1", port);
  httplib::Result res = client.Get("/library/status");
  body = res ? res->body : "";
  return res && res->status == 200 && body.find("\"scanning\":false") != std::string::npos &&
         StatusNumber(body, "rescans") > rescansAbove;
}

// 重新扫描 on the settings page: asked for, a rescan runs and the status tells it and the song count.
TEST(SeveralFoldersTest, ARescanAskedForRunsAndItsStatusIsTold) {
  TempDir first, second;
  MakeSong(first.path() / "alpha.mp3", {"Alphasong", {"Artist"}, "Album"});
  MakeSong(second.path() / "bravo.mp3", {"Bravosong", {"Artist"}, "Album"});
  Program program(
      {"--music", first.path().string(), "--music", second.path().string(), "--listen", "127.0.0.1:0"});
  const int port = PortFromBanner(program.FirstLine());
  ASSERT_GT(port, 0);
  std::string body;
  const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(30); };
  for (auto until = deadline(); !Settled(port, 0, body) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Asks once more after the loop, so the counts read below come from a settled answer.
  ASSERT_TRUE(Settled(port, 0, body)) << "the start's rescan never ended: " << body;
  EXPECT_EQ(StatusNumber(body, "songCount"), 2) << body;
  // Taken before the request, so only a rescan counted after this point ends the second wait.
  const long before = StatusNumber(body, "rescans");
  httplib::Client client("127.0.0.1", port);
  httplib::Result asked = client.Get("/library/rescan");
  ASSERT_TRUE(asked);
  EXPECT_NE(asked->body.find("\"scanning\":true"), std::string::npos)
      << "the answer did not say it scans: " << asked->body;
  for (auto until = deadline(); !Settled(port, before, body) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(Settled(port, before, body)) << "no rescan ran after it was asked for: " << body;
}

TEST(SeveralFoldersTest, AnUnreadableFolderAmongThemIsRefused) {
  TempDir first;
  MakeSong(first.path() / "alpha.mp3", {"Alphasong", {"Artist"}, "Album"});
  // The missing folder stands once in each place, so a check of only the first or only the last
  // would fail one case. The other folder holds a song, so the refusal is not for want of songs.
  const struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"missing second", {"--music", first.path().string(), "--music", (first.path() / "nothing").string()}},
      {"missing first", {"--music", (first.path() / "nothing").string(), "--music", first.path().string()}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    Program program(args);
    EXPECT_EQ(program.WaitForExit(20), 2) << c.what;
  }
}

}  // namespace
}  // namespace library_test

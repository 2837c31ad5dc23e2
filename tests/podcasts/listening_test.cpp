// Episodes as a listener meets them: subscribed over loopback, played alone,
// left and taken up again after a restart, marked played near their end,
// downloaded and played from the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/testing.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/player_commands.h"
#include "player/player_record.h"
#include "player/podcasts.h"
#include "player/song_opener.h"
#include "service/loopback_server.h"
#include "store/podcast_store.h"

namespace {

// Drives the real player, podcast store and downloads against a feed and a generated tone served
// over loopback. The suite sets up one fixture, player, store and subscribed show, which the tests
// share, so places, speeds and downloads outlast the test that made them. A test plays an episode,
// pumps messages until the state it waits for arrives, and then reads the device position, the
// stored episode or the log of device commands. Restart stands in for ending the program by
// closing the store and opening it again from its file. This length must match the tone the
// fixture makes.
constexpr int64_t kEpisodeMs = 20000;

struct Fixture {
  Fixture() {
    char name[] = "/tmp/sonabri-listen-XXXXXX";
    dir = mkdtemp(name);
    const std::string mp3 = dir + "/episode.mp3";
    // sox makes 20 seconds of tone and lame turns it into an MP3. The exit status is not looked
    // at: if either tool is missing, no MP3 appears, audio stays empty and SetUp skips the tests.
    std::system(("sox -q -n -r 22050 -c 1 -b 16 '" + dir +
                 "/episode.wav' synth 20 sine 440 gain -6 && lame --quiet -b 32 '" + dir + "/episode.wav' '" +
                 mp3 + "'")
                    .c_str());
    std::ifstream in(mp3, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    audio = bytes.str();
    // The slash in the show's title is there for the download test, which expects it replaced in
    // the folder name. The durations 0:20 and 20 both mean 20 seconds.
    server.server.Get("/feed.xml", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\"><channel>"
          "<title>Night/Talk</title><itunes:author>Host</itunes:author>"
          "<item><guid>one</guid><title>First</title><pubDate>Mon, 01 Jan 2024 00:00:00 GMT</pubDate>"
          "<enclosure url=\"media/one.bin\" type=\"application/octet-stream\" length=\"" +
              std::to_string(audio.size()) +
              "\"/><itunes:duration>0:20</itunes:duration></item>"
              "<item><guid>two</guid><title>Second</title><pubDate>Tue, 02 Jan 2024 00:00:00 GMT</pubDate>"
              "<enclosure url=\"media/two.mp3\" type=\"audio/mpeg\"/><itunes:duration>20</itunes:duration>"
              "</item></channel></rss>",
          "text/plain");
    });
    // Both addresses give the same bytes under a type that says nothing of MP3, so neither the
    // .bin name nor the header tells what the audio is.
    server.server.Get(R"(/media/(one\.bin|two\.mp3))",
                      [this](const httplib::Request&, httplib::Response& res) {
                        res.set_content(audio, "application/octet-stream");
                      });
  }
  ~Fixture() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
  std::string audio;
  LoopbackServer server;
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;  // its server outlives every test
  return *fixture;
}

// Asks the device itself, not the player's own records, for the place in milliseconds. An empty
// reply reads as 0.
int64_t DevicePosition() {
  char reply[32] = "";
  mciSendStringA("status now_mp3 position", reply, sizeof reply, nullptr);
  return std::atoll(reply);
}

class Listening : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returns before the player starts, leaving show at 0. SetUp still runs for each test and
    // skips it, as the fixture made without the tools has no audio.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0) return;
    // Both variables are set before StartPlayer, so they are in place whenever the player reads
    // them. With sync=true the sink throws the sound away but keeps to the clock, so positions
    // advance at normal speed.
    setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
    setenv("SONABRI_DOWNLOAD_DIR", (TheFixture().dir + "/downloads").c_str(), 1);
    StartPlayer();
    ASSERT_TRUE(OpenUserStore(MyMusicStore, TheFixture().dir + "/user.sqlite"));
    ASSERT_TRUE(SubscribePodcast("feed://" + TheFixture().server.Host() + "/feed.xml"));
    show = StoredShows(MyMusicStore).front().id;
    // Subscribing does not wait for the feed to be read, so messages are pumped until the refresh
    // ends, for 20 seconds at most.
    ASSERT_TRUE(platform_testing::PumpUntil([] { return !PodcastRefreshing(show); }, 20000));
  }
  void SetUp() override {
    if (TheFixture().audio.empty()) GTEST_SKIP() << "no sox/lame to make the episode";
    ASSERT_EQ(ShowEpisodes(MyMusicStore, show).size(), 2u) << "the feed was not read";
  }
  void TearDown() override {
    // The player is shared, so an episode left running would play on into the next test. Pumping
    // lets what the pause set off be handled first.
    PlayerPause();
    platform_testing::PumpMessages();
  }
  // Plays it and waits until it is heard.
  static void Play(const std::string& guid) {
    PlayEpisode(show, guid);
    ASSERT_TRUE(platform_testing::PumpUntil([] { return !SongStarting() && Player.playing == 1; }, 20000));
  }
  static StoredEpisode Stored(const std::string& guid) {
    StoredEpisode episode;
    FindEpisode(MyMusicStore, show, guid, episode);
    return episode;
  }
  // The player ends and starts again: its store read anew from the file.
  static void Restart() {
    // Podcasts stop while the store is still open, because the place of an episode that is playing
    // has to be written before the file is closed.
    StopPodcasts();
    CloseUserStore(MyMusicStore);
    ASSERT_TRUE(OpenUserStore(MyMusicStore, TheFixture().dir + "/user.sqlite"));
  }
  static int64_t show;
};
int64_t Listening::show = 0;

// Each case leaves the episode somewhere, restarts and plays it again. Left at about 12300 ms, it
// should take up at about 9300; left at about 2300, three seconds back would be below zero, so it
// starts at 0.
TEST_F(Listening, AnEpisodeResumesThreeSecondsBeforeWhereItWasLeft) {
  const struct {
    const char* how;
    int64_t seekTo;  // where the listener takes it; -1 leaves it at its start
    bool pause;      // paused there, else the player ends while it plays
  } cases[] = {
      {"paused at 12 s", 12000, true},
      {"the player ended at 9 s while playing", 9000, false},
      {"left at 2 s", 2000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Play("one");
    EXPECT_EQ(PlayQueue.songs.size(), 1u) << "an episode plays alone";
    EXPECT_FALSE(HasNextSong());
    PlayerSeek(c.seekTo);
    ASSERT_TRUE(platform_testing::PumpUntil([&] { return DevicePosition() >= c.seekTo + 300; }, 20000));
    if (c.pause) {
      PlayerPause();
      platform_testing::PumpMessages();
    }
    // Only a paused episode stands still long enough to compare with the saved place. For one
    // still playing the -1 is never used, and the check against seekTo has to do.
    const int64_t left = c.pause ? DevicePosition() : -1;
    Restart();
    // Read after the restart, so the value comes from the reopened file.
    const int64_t saved = Stored("one").positionMs;
    if (c.pause) {
      EXPECT_NEAR(saved, left, 100) << "the pause saves the place";
    }
    EXPECT_GE(saved, c.seekTo);
    Play("one");
    const int64_t resumed = DevicePosition();
    const int64_t want = std::max<int64_t>(0, saved - 3000);
    // The device has already played on a little by the time it is asked, hence a whole second of
    // tolerance.
    EXPECT_NEAR(resumed, want, 1000) << "saved at " << saved;
    PlayerPause();
    platform_testing::PumpMessages();
  }
}

TEST_F(Listening, PastNinetyFivePerCentItIsPlayedAndStartsOver) {
  Play("two");
  // 96 per cent of 20000 is 19200 ms, just past the 95 per cent mark at 19000.
  PlayerSeek(kEpisodeMs * 96 / 100);
  ASSERT_TRUE(platform_testing::PumpUntil([] { return Stored("two").played; }, 20000));
  Restart();
  Play("two");
  // Had the place been kept, play would resume near 19200 - 3000 = 16200, far from this bound.
  EXPECT_LT(DevicePosition(), 1000) << "a played episode starts from its beginning";
}

TEST_F(Listening, ADownloadedEpisodePlaysFromItsFile) {
  DownloadEpisode(show, "one");
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !EpisodeDownloading(show, "one"); }, 30000));
  const std::string file = Stored("one").file;
  // A slash kept from the title would have made two nested folders, Night and Talk.
  const std::string folder = TheFixture().dir + "/downloads/Podcasts/Night_Talk/";
  EXPECT_EQ(file, folder + "First.mp3")
      << "the show's name cleaned, the type learnt from the address failing";
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(static_cast<size_t>(info.st_size), TheFixture().audio.size());
  // Earlier tests may have opened the same episode, so only commands from here on may count.
  platform_testing::ClearMciLog();
  Play("one");
  bool fromFile = false;
  for (const std::string& command : platform_testing::MciLog()) {
    // rfind with position 0 looks only at the start, which makes this a test for a prefix.
    fromFile = fromFile || command.rfind("open \"file://" + folder, 0) == 0;
  }
  EXPECT_TRUE(fromFile) << "the episode was not opened from its file";
}

// Speeds are in thousandths, so 1500 is one and a half times normal. A value above the limit is
// cut down to it, and the command expected below shows that the limit is 2000. The speed is set
// while "two" plays and looked for when "one" starts, which proves that it belongs to the show.
TEST_F(Listening, TheSpeedIsKeptPerShow) {
  Play("two");
  SetEpisodeSpeed(1500);
  EXPECT_EQ(EpisodeSpeed(), 1500);
  SetEpisodeSpeed(5000);
  EXPECT_EQ(EpisodeSpeed(), MaxEpisodeSpeed);
  // Cleared after the speed was set, so a match can only come from playing again after the
  // restart.
  platform_testing::ClearMciLog();
  Restart();
  Play("one");
  bool set = false;
  for (const std::string& command : platform_testing::MciLog())
    set = set || command == "set now_mp3 speed to 2000";
  EXPECT_TRUE(set) << "the show's speed was not given to the device";
  // The show is shared by the suite, and a doubled speed would upset the positions measured in
  // tests run after this one.
  SetEpisodeSpeed(1000);
}

}  // namespace

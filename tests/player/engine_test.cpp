// The engine's command strings, its playing flag and the progress timer on
// the control strip, against the real MCI layer and a real window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "player/engine.h"
#include "strip_window.h"

namespace {

using platform_testing::MciLog;
using test_fixture::Strip;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HWND strip = test_fixture::CountingStrip();
    KillTimer(strip, ProgressTimer);
    Player = PlayerState{};
    platform_testing::PumpMessages();
    Strip = {};
    platform_testing::ClearMciLog();
  }
  static int TicksDuring(DWORD ms) {
    const int before = Strip.ticks;
    platform_testing::AdvanceTime(ms);
    platform_testing::PumpMessages();
    return Strip.ticks - before;
  }
};

TEST_F(EngineTest, CommandTexts) {
  struct Case {
    const char* what;
    void (*act)();
    const char* command;
  } cases[] = {
      {"seek inside a song",
       [] {
         Player.lengthMs = 215000;
         PlayerPlayFrom(61234);
       },
       "play now_mp3 from 61234 to 215000 notify"},
      {"seek with no length",
       [] {
         Player.lengthMs = 0;
         PlayerPlayFrom(0);
       },
       "play now_mp3 from 0 to 0 notify"},
      {"seek past 32 bits",
       [] {
         Player.lengthMs = 5000000000;
         PlayerPlayFrom(4000000000);
       },
       "play now_mp3 from 4000000000 to 5000000000 notify"},
      {"negative seek",
       [] {
         Player.lengthMs = 1000;
         PlayerPlayFrom(-5);
       },
       "play now_mp3 from -5 to 1000 notify"},
      {"silence", [] { PlayerSetVolume(0); }, "setaudio now_mp3 volume to 0"},
      {"full volume", [] { PlayerSetVolume(1000); }, "setaudio now_mp3 volume to 1000"},
      {"pause", [] { PlayerPause(); }, "Pause now_mp3"},
      {"play", [] { PlayerPlay(); }, "play now_mp3 notify"},
      {"position", [] { PlayerQueryPosition(); }, "status now_mp3 position"},
      {"length", [] { PlayerQueryLength(); }, "status now_mp3 length"},
      {"volume", [] { PlayerGetVolume(); }, "status now_mp3 volume"},
  };
  for (const Case& c : cases) {
    platform_testing::ClearMciLog();
    c.act();
    EXPECT_EQ(MciLog(), std::vector<std::string>{c.command}) << c.what;
  }
}

TEST_F(EngineTest, PlayingTwiceStartsTheTimerOnce) {
  PlayerPlay();
  EXPECT_EQ(Player.playing, 1);
  EXPECT_EQ(TicksDuring(600), 0);
  PlayerPlay();  // must not restart the period
  EXPECT_EQ(TicksDuring(400), 1) << "the second play restarted the progress timer";
  EXPECT_EQ(TicksDuring(1000), 1);
  PlayerPlayFrom(0);  // already playing: the timer keeps its period too
  EXPECT_EQ(TicksDuring(1000), 1);
  EXPECT_EQ(MciLog(), (std::vector<std::string>{"play now_mp3 notify", "play now_mp3 notify",
                                                "play now_mp3 from 0 to 0 notify"}));
}

TEST_F(EngineTest, PauseStopsTheTimerEveryTime) {
  PlayerPlay();
  PlayerPause();
  EXPECT_EQ(Player.playing, 0);
  EXPECT_EQ(TicksDuring(3000), 0) << "the progress timer runs on after a pause";
  PlayerPause();
  EXPECT_EQ(Player.playing, 0);
  EXPECT_EQ(MciLog(), (std::vector<std::string>{"play now_mp3 notify", "Pause now_mp3", "Pause now_mp3"}));
  PlayerPlay();  // a play after the pause starts the timer again
  EXPECT_EQ(TicksDuring(1000), 1);
}

TEST_F(EngineTest, TickRefreshesAndRepaintsTheStrip) {
  PlayerPlay();
  EXPECT_EQ(TicksDuring(1000), 1);
  const int paints = Strip.paints;
  platform_testing::ClearMciLog();
  PlayerTick();
  platform_testing::PumpMessages();
  EXPECT_EQ(Strip.paints, paints + 1);
  EXPECT_EQ(MciLog(), std::vector<std::string>{"status now_mp3 position"});
  EXPECT_EQ(TicksDuring(1000), 1) << "a tick while playing stopped the timer";
}

TEST_F(EngineTest, TickAfterPlayingEndedStopsTheTimerAndRefreshesOnce) {
  PlayerPlay();
  Player.playing = 0;  // as a song start leaves it, with the timer still running
  Player.positionMs = 4321;
  Player.elapsedText = "00:04";
  const int paints = Strip.paints;
  platform_testing::ClearMciLog();
  PlayerTick();
  platform_testing::PumpMessages();
  EXPECT_EQ(MciLog(), std::vector<std::string>{"status now_mp3 position"});
  EXPECT_EQ(Player.positionMs, 0) << "no stream is open, so the position reads 0";
  EXPECT_EQ(Player.elapsedText, "00:00");
  EXPECT_EQ(Strip.paints, paints + 1);
  EXPECT_EQ(TicksDuring(3000), 0) << "the tick did not stop the progress timer";
}

TEST_F(EngineTest, FailedQueriesReadAsZero) {
  Player.lengthMs = 99;
  Player.totalText = "x";
  PlayerQueryLength();
  PlayerQueryPosition();
  EXPECT_EQ(Player.lengthMs, 0);
  EXPECT_EQ(Player.totalText, "00:00");
  EXPECT_EQ(Player.positionMs, 0);
  EXPECT_EQ(Player.elapsedText, "00:00");
  EXPECT_EQ(PlayerGetVolume(), 0);
}

// A song whose stream could not be opened has nothing to play: play leaves
// it paused, with no timer and nothing sent.
TEST_F(EngineTest, ASongThatCouldNotBeOpenedDoesNotPlay) {
  Player.unplayable = 1;
  Player.stopped = 1;
  for (void (*play)() : {+[] { PlayerPlay(); }, +[] { PlayerPlayFrom(0); }, +[] { PlayerTogglePause(); }}) {
    play();
    EXPECT_EQ(Player.playing, 0);
    EXPECT_EQ(TicksDuring(2000), 0);
  }
  EXPECT_TRUE(MciLog().empty());
}

TEST(ReplyNumber, ReadsLeadingDecimal) {
  struct Case {
    const char* reply;
    int64_t value;
  } cases[] = {
      {"61234", 61234}, {"", 0},    {"  42", 42}, {"-17", -17},         {"+8", 8},
      {"12ms", 12},     {"abc", 0}, {"- 5", 0},   {"215000\n", 215000}, {"3000000000", 3000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadReplyNumber(c.reply), c.value) << '"' << c.reply << '"';
}

}  // namespace

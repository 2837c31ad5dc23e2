// The engine's command strings, its playing flag and the progress timer on
// the player's mailbox, against the real MCI layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/testing.h"
#include "player/player_record.h"
#include "player/volume.h"
#include "player_fixture.h"

namespace {

using platform_testing::MciLog;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_fixture::ListenToThePlayer();
    StopProgressTimer();
    PlayerRecord = PlayerState{};
    platform_testing::PumpMessages();
    test_fixture::Announced().clear();
    platform_testing::ClearMciLog();
  }
  void TearDown() override { UnsubscribePlayer(test_fixture::RecordAnnounced); }
  // Each second of the progress timer reads the position and announces it.
  static int TicksDuring(DWORD ms) {
    const int before = test_fixture::CountAnnounced(EventPosition);
    platform_testing::AdvanceTime(ms);
    platform_testing::PumpMessages();
    return test_fixture::CountAnnounced(EventPosition) - before;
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
         PlayerRecord.lengthMs = 215000;
         PlayerPlayFrom(61234);
       },
       "play now_mp3 from 61234 to 215000 notify"},
      // A stream that announces no length (an episode) plays on from the seek, not to 0.
      {"seek with no length",
       [] {
         PlayerRecord.lengthMs = 0;
         PlayerPlayFrom(30000);
       },
       "play now_mp3 from 30000 notify"},
      {"seek past 32 bits",
       [] {
         PlayerRecord.lengthMs = 5000000000;
         PlayerPlayFrom(4000000000);
       },
       "play now_mp3 from 4000000000 to 5000000000 notify"},
      {"negative seek",
       [] {
         PlayerRecord.lengthMs = 1000;
         PlayerPlayFrom(-5);
       },
       "play now_mp3 from -5 to 1000 notify"},
      {"silence", [] { SetVolumeLevel(0); }, "setaudio now_mp3 volume to 0"},
      {"full volume", [] { SetVolumeLevel(1000); }, "setaudio now_mp3 volume to 1000"},
      {"above full", [] { SetVolumeLevel(1500); }, "setaudio now_mp3 volume to 1000"},
      {"pause", [] { PlayerPause(); }, "Pause now_mp3"},
      {"play", [] { PlayerPlay(); }, "play now_mp3 notify"},
      {"position", [] { PlayerQueryPosition(); }, "status now_mp3 position"},
      {"length", [] { PlayerQueryLength(); }, "status now_mp3 length"},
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
  std::vector<std::string> plays;  // each tick also reads the position
  for (const std::string& command : MciLog()) {
    if (command.rfind("play ", 0) == 0) plays.push_back(command);
  }
  EXPECT_EQ(plays, (std::vector<std::string>{"play now_mp3 notify", "play now_mp3 notify",
                                             "play now_mp3 from 0 notify"}));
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

TEST_F(EngineTest, TickReadsThePositionAndAnnouncesIt) {
  PlayerPlay();
  platform_testing::ClearMciLog();
  EXPECT_EQ(TicksDuring(1000), 1);
  EXPECT_EQ(MciLog(), std::vector<std::string>{"status now_mp3 position"});
  EXPECT_EQ(TicksDuring(1000), 1) << "a tick while playing stopped the timer";
}

TEST_F(EngineTest, TickAfterPlayingEndedStopsTheTimerAndRefreshesOnce) {
  PlayerPlay();
  PlayerRecord.playing = 0;  // as a song start leaves it, with the timer still running
  PlayerRecord.positionMs = 4321;
  PlayerRecord.elapsedText = "00:04";
  platform_testing::ClearMciLog();
  EXPECT_EQ(TicksDuring(1000), 1);
  EXPECT_EQ(MciLog(), std::vector<std::string>{"status now_mp3 position"});
  EXPECT_EQ(Player.positionMs, 0) << "no stream is open, so the position reads 0";
  EXPECT_EQ(Player.elapsedText, "00:00");
  EXPECT_EQ(TicksDuring(3000), 0) << "the tick did not stop the progress timer";
}

TEST_F(EngineTest, FailedQueriesReadAsZero) {
  PlayerRecord.lengthMs = 99;
  PlayerRecord.totalText = "x";
  PlayerQueryLength();
  PlayerQueryPosition();
  EXPECT_EQ(Player.lengthMs, 0);
  EXPECT_EQ(Player.totalText, "00:00");
  EXPECT_EQ(Player.positionMs, 0);
  EXPECT_EQ(Player.elapsedText, "00:00");
}

// A song whose stream could not be opened has nothing to play: play leaves
// it paused, with no timer and nothing sent.
TEST_F(EngineTest, ASongThatCouldNotBeOpenedDoesNotPlay) {
  PlayerRecord.unplayable = 1;
  PlayerRecord.stopped = 1;
  for (void (*play)() : {+[] { PlayerPlay(); }, +[] { PlayerPlayFrom(0); }, +[] { PlayerTogglePause(); }}) {
    play();
    EXPECT_EQ(Player.playing, 0);
    EXPECT_EQ(TicksDuring(2000), 0);
  }
  EXPECT_TRUE(MciLog().empty());
}

// The speaker mutes and gives back the level before it; the slider reaching
// the bottom mutes too, keeping the level it left.
TEST_F(EngineTest, MuteGivesBackTheLevelBeforeIt) {
  struct Step {
    const char* what;
    void (*act)();
    int32_t level, saved;
  } steps[] = {
      {"slider", [] { SetVolumeLevel(600); }, 600, -1},
      {"mute", [] { ToggleMute(); }, 0, 600},
      {"unmute", [] { ToggleMute(); }, 600, 600},
      {"slider to the bottom", [] { SetVolumeLevel(-20); }, 0, 600},
      {"bottom again", [] { SetVolumeLevel(0); }, 0, 600},
      {"speaker after the slider's mute", [] { ToggleMute(); }, 600, 600},
      {"restored muted", [] { RestoreVolume(300, true); }, 0, 300},
      {"unmute the restored", [] { ToggleMute(); }, 300, 300},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Volume.level, step.level) << step.what;
    if (step.saved >= 0) {
      EXPECT_EQ(Volume.saved, step.saved) << step.what;
    }
  }
  EXPECT_GE(test_fixture::CountAnnounced(EventVolume), 8);
  RestoreVolume(FullVolume, false);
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

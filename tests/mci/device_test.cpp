// The sound device played for real: MP3 over loopback HTTP through GStreamer
// into a clocked silent sink.
#include <gtest/gtest.h>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <thread>
#include "media_fixture.h"
#include "platform/mci/mci.h"
#include "platform/mci/warm_up.h"
#include "platform/testing/testing.h"

namespace {

using namespace std::chrono_literals;

// For commands whose answer is only the error code: there is no reply buffer and no window to
// notify.
MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, nullptr); }

// The buffer starts empty and a refused command leaves it alone, so a refusal reads as "". Pass
// `error` where that has to be told apart from an empty answer.
std::string Ask(const std::string& command, MCIERROR* error = nullptr) {
  char reply[100] = "";
  MCIERROR result = mciSendStringA(command.c_str(), reply, sizeof reply, nullptr);
  if (error) *error = result;
  return reply;
}

// strtol turns an empty reply into 0, which could pass for a position at the start. The error
// check therefore fails the test when the command was refused, though the caller still gets the 0
// and carries on.
long AskNumber(const std::string& command) {
  MCIERROR error = 0;
  std::string reply = Ask(command, &error);
  EXPECT_EQ(error, 0u) << command;
  return std::strtol(reply.c_str(), nullptr, 10);
}

// The address is quoted and may hold blanks; the alias is not, so it must be a single word.
std::string OpenCommand(const std::string& url, const std::string& alias = "now_mp3") {
  return "open \"" + url + "\" type mpegvideo alias " + alias;
}

// Polls the mode, as the player's timer does, until it reads `mode`.
bool WaitForMode(const std::string& alias, const std::string& mode, std::chrono::milliseconds limit) {
  // The steady clock keeps the limit right if the system time is changed. The mode is read only
  // while the deadline is ahead, so a change during the last 50 ms sleep can go unseen: leave some
  // room in `limit`.
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Ask("status " + alias + " mode") == mode) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Polls the position until it is past `ms`; returns the last position read.
long WaitForPositionPast(const std::string& alias, long ms, std::chrono::milliseconds limit = 10000ms) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Read once before looking at the deadline, so that the result is always a real answer. After a
  // timeout it is still at or below `ms`, which is why callers compare the result again.
  long position = AskNumber("status " + alias + " position");
  while (position <= ms && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    position = AskNumber("status " + alias + " position");
  }
  return position;
}

long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

// Aliases belong to the process and not to a test, so the fixture closes the two names the tests
// use, while its own server is still running. Googletest builds a new fixture, and with it a new
// server, for each test.
class SoundDevice : public ::testing::Test {
 protected:
  // Set again before every test because some tests put a file sink here. With sync=true the silent
  // sink keeps to the clock; without it the song would rush through and the timing checks would
  // mean nothing.
  void SetUp() override { setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1); }
  void TearDown() override {
    // The results are ignored on purpose: in many tests one or both aliases are not open, and
    // closing them is then refused.
    Send("close now_mp3");
    Send("close other");
  }
  MediaServer server;
};

TEST_F(SoundDevice, OpenAnswersLengthAtOnce) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  // Asked with no wait after the open: the length must be known by the time open returns.
  EXPECT_NEAR(AskNumber("status now_mp3 length"), kSongMs, 100);
  EXPECT_EQ(AskNumber("status now_mp3 position"), 0);
  EXPECT_EQ(Ask("status now_mp3 volume"), "1000");
  EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");
}

TEST_F(SoundDevice, OpenDuringTheWarmUpWaitsForIt) {
  // The open follows with no pause, so it can arrive while the warm-up is still running and must
  // succeed all the same.
  WarmUpSoundDevice();
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  EXPECT_NEAR(AskNumber("status now_mp3 length"), kSongMs, 100);
  WarmUpSoundDevice();  // once is enough: a second call starts nothing
  ASSERT_EQ(Send("play now_mp3"), 0u);
  // The mode is asked once and not polled: it must read "playing" as soon as play has returned.
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");
}

TEST_F(SoundDevice, PositionFollowsTheClockAndPauseHoldsIt) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  // Taken before the play is sent, so the time measured from here is never shorter than the time
  // played. The position may exceed it only by the 100 ms of tolerance.
  auto played = std::chrono::steady_clock::now();
  ASSERT_EQ(Send("play now_mp3"), 0u);
  long playing = WaitForPositionPast("now_mp3", 700);
  EXPECT_GT(playing, 700) << "the position does not move while playing";
  EXPECT_LE(playing, MsSince(played) + 100) << "the position runs ahead of the clock";
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");

  ASSERT_EQ(Send("Pause now_mp3"), 0u);
  long paused = AskNumber("status now_mp3 position");
  // What is tested is that nothing happens while time passes: no condition to wait for.
  std::this_thread::sleep_for(600ms);
  EXPECT_NEAR(AskNumber("status now_mp3 position"), paused, 30) << "the position moved while paused";
  EXPECT_EQ(Ask("status now_mp3 mode"), "paused");

  auto resumedAt = std::chrono::steady_clock::now();
  ASSERT_EQ(Send("play now_mp3"), 0u);
  // The target is relative to where the pause held the stream. The bound below catches a jump
  // ahead: paused at 720, a reading of 1500 after 350 ms would be 780 gained where 450 is allowed.
  long resumed = WaitForPositionPast("now_mp3", paused + 300);
  EXPECT_GT(resumed, paused + 300) << "play did not continue";
  EXPECT_LE(resumed - paused, MsSince(resumedAt) + 100) << "play did not continue from the paused position";
}

TEST_F(SoundDevice, PlayFromSeeksAndToStopsThere) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  ASSERT_EQ(Send("play now_mp3 from 5000 to 6000"), 0u);
  // Read straight after play returns, when the seek may still be under way. The answer must
  // already be the target and not the old position.
  EXPECT_NEAR(AskNumber("status now_mp3 position"), 5000, 100) << "position right after the seek";
  long early = WaitForPositionPast("now_mp3", 5100);
  EXPECT_GT(early, 5100) << "play from 5000 does not move";
  EXPECT_LE(early, 6000);

  // From 5000 to 6000 is one second of sound, so the 3 s limit leaves ample room for a slow
  // machine.
  ASSERT_TRUE(WaitForMode("now_mp3", "stopped", 3000ms)) << "play did not stop at its 'to'";
  EXPECT_NEAR(AskNumber("status now_mp3 position"), 6000, 50);
  std::this_thread::sleep_for(300ms);  // nothing may happen meanwhile: no condition to wait for
  // The second reading shows that the position holds at the stop and does not creep on.
  EXPECT_NEAR(AskNumber("status now_mp3 position"), 6000, 50);

  // The old "to" must not outlast its own play: getting past 6200 shows that the limit of 6000 is
  // gone.
  ASSERT_EQ(Send("play now_mp3"), 0u) << "a plain play goes on from the stop";
  EXPECT_GT(WaitForPositionPast("now_mp3", 6200), 6200);

  ASSERT_EQ(Send("play now_mp3 from 1000"), 0u) << "seeking backwards";
  EXPECT_NEAR(AskNumber("status now_mp3 position"), 1000, 100);
}

// Quick seeks leave earlier seeks' completions on the bus: none of them may
// make the position answer from before the latest seek.
TEST_F(SoundDevice, PositionAfterQuickSeeksIsTheLatestTarget) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  // Neighbours in this list are at least 1500 ms apart, also from the last back to the first. An
  // answer left from the seek before therefore falls outside the 500 ms window checked below.
  const long targets[] = {5000, 0, 1500, 6000, 300, 3600, 1500, 4000, 200, 2500};
  // The pause lets an earlier seek complete while the next one is under way.
  for (int pauseMs = 0; pauseMs < 16; ++pauseMs) {
    for (long target : targets) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      ASSERT_EQ(Send("play now_mp3 from " + std::to_string(target)), 0u);
      const long position = AskNumber("status now_mp3 position");
      // Each bound catches one direction. A stale 2500 after the seek to 5000 is too low, and a
      // stale 5000 after the seek to 0 is too high.
      EXPECT_GE(position, target) << "right after play from " << target;
      EXPECT_LE(position, target + 500) << "right after play from " << target;
    }
  }
}

TEST_F(SoundDevice, EndOfStreamKeepsThePositionAtTheEnd) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  // Taken from the device and not from kSongMs, which it need only match within 100 ms, because
  // the checks below compare for equality.
  long length = AskNumber("status now_mp3 length");
  ASSERT_EQ(Send("play now_mp3 from " + std::to_string(length - 400)), 0u);
  ASSERT_TRUE(WaitForMode("now_mp3", "stopped", 3000ms));
  // Exact, with no tolerance: at the end of the stream the position must equal the reported
  // length, not the time of the last buffer played.
  EXPECT_EQ(AskNumber("status now_mp3 position"), length);

  // Play at the end is accepted but has nothing left to play. It must neither start the song over
  // nor report "playing".
  ASSERT_EQ(Send("play now_mp3"), 0u);
  std::this_thread::sleep_for(300ms);  // nothing may happen meanwhile: no condition to wait for
  EXPECT_EQ(AskNumber("status now_mp3 position"), length);
  EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");

  // The player's seek at the end of a song: from somewhere to the length.
  ASSERT_EQ(Send("play now_mp3 from 2000 to " + std::to_string(length)), 0u);
  // The stream had already ended, so the seek has to bring it back to life, and a "to" equal to
  // the length must be accepted.
  EXPECT_NEAR(AskNumber("status now_mp3 position"), 2000, 100);
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");
}

}  // namespace

namespace {

TEST_F(SoundDevice, VolumeIsStoredAndAnswered) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  // "1" comes last so that the refused 1001 below can be judged: a level cut down to 1000 or reset
  // to full would not read "1".
  for (const char* level : {"0", "500", "1000", "1"}) {
    ASSERT_EQ(Send(std::string("setaudio now_mp3 volume to ") + level), 0u);
    EXPECT_EQ(Ask("status now_mp3 volume"), level);
  }
  EXPECT_EQ(Send("setaudio now_mp3 volume to 1001"), MCIERR_OUTOFRANGE);
  EXPECT_EQ(Ask("status now_mp3 volume"), "1") << "a refused volume changed the level";
}

TEST_F(SoundDevice, AliasInUseIsRefusedAndTheFirstStreamPlaysOn) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  ASSERT_EQ(Send("play now_mp3 from 3000"), 0u);
  EXPECT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), MCIERR_DUPLICATE_ALIAS);
  // This address could not be opened in any case. Getting the duplicate alias error, and not file
  // not found, shows that the alias check wins.
  EXPECT_EQ(Send(OpenCommand(server.Url("/missing.mp3"), "NOW_MP3")), MCIERR_DUPLICATE_ALIAS)
      << "aliases are compared without case";
  // The stream started from 3000, so passing 3300 shows it went on through both refused opens.
  EXPECT_GT(WaitForPositionPast("now_mp3", 3300), 3300) << "the first stream stopped playing";
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");
  EXPECT_NEAR(AskNumber("status now_mp3 length"), kSongMs, 100);
}

TEST_F(SoundDevice, CloseForgetsTheAliasAndItCanBeOpenedAgain) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  ASSERT_EQ(Send("play now_mp3"), 0u);
  // Silenced only so that the check after reopening means something: a level carried over from
  // this stream would read "0" there.
  ASSERT_EQ(Send("setaudio now_mp3 volume to 0"), 0u);
  ASSERT_EQ(Send("close now_mp3"), 0u);
  EXPECT_EQ(Send("close now_mp3"), MCIERR_INVALID_DEVICE_NAME);
  EXPECT_EQ(Send("play now_mp3"), MCIERR_INVALID_DEVICE_NAME);

  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  EXPECT_EQ(AskNumber("status now_mp3 position"), 0);
  EXPECT_EQ(Ask("status now_mp3 volume"), "1000")
      << "a new stream starts at full volume, whatever the last one had";

  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"), "other")), 0u) << "two aliases at once";
  ASSERT_EQ(Send("close other"), 0u);
  // Closing one alias must not touch the other. If now_mp3 had gone too, Ask would return an empty
  // string here.
  EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");
}

TEST_F(SoundDevice, UnopenableStreamsLeaveNoAlias) {
  struct Case {
    std::string address;
    MCIERROR expected;
  };
  // Only /page.mp3 expects MCIERR_CANNOT_LOAD_DRIVER. A missing page or file, a closed port, the
  // ftp address and text that is no address all expect MCIERR_FILE_NOT_FOUND.
  const Case cases[] = {
      {server.Url("/missing.mp3"), MCIERR_FILE_NOT_FOUND},
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/song.mp3", MCIERR_FILE_NOT_FOUND},
      {server.Url("/page.mp3"), MCIERR_CANNOT_LOAD_DRIVER},
      {Song().dir + "/absent.mp3", MCIERR_FILE_NOT_FOUND},
      {"ftp://127.0.0.1/song.mp3", MCIERR_FILE_NOT_FOUND},
      {"no address at all", MCIERR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(OpenCommand(c.address)), c.expected) << c.address;
    // Filled beforehand and sent without Ask, whose buffer starts empty, so that any write by the
    // refused status shows up.
    char reply[100] = "untouched";
    EXPECT_EQ(mciSendStringA("status now_mp3 length", reply, sizeof reply, nullptr),
              MCIERR_INVALID_DEVICE_NAME)
        << c.address << " left an alias behind";
    EXPECT_STREQ(reply, "untouched");
  }
  EXPECT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u) << "the alias is free after failures";
}

TEST_F(SoundDevice, FileAddressesOpenToo) {
  ASSERT_EQ(Send(OpenCommand(Song().path)), 0u);
  EXPECT_NEAR(AskNumber("status now_mp3 length"), kSongMs, 100);
  ASSERT_EQ(Send(OpenCommand("file://" + Song().path, "other")), 0u);
  EXPECT_NEAR(AskNumber("status other length"), kSongMs, 100);
}

TEST_F(SoundDevice, ConnectionDroppedMidStreamStopsTheSound) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/drop.mp3"))), 0u);
  // Starting at 2000 shortens the wait but must stay before the break, which is expected at two
  // fifths of the song: 3200 for a length of 8000.
  ASSERT_EQ(Send("play now_mp3 from 2000"), 0u);
  ASSERT_TRUE(WaitForMode("now_mp3", "stopped", 6000ms)) << "the broken stream still claims to play";
  EXPECT_NEAR(AskNumber("status now_mp3 position"), kSongMs * 2 / 5, 300)
      << "the sound should play what arrived and stop where the connection broke";
  // From here on the broken stream must behave like a stopped one: a fixed position, with length
  // and volume still answered, although its connection is gone.
  long stoppedAt = AskNumber("status now_mp3 position");
  std::this_thread::sleep_for(300ms);  // nothing may happen meanwhile: no condition to wait for
  EXPECT_EQ(AskNumber("status now_mp3 position"), stoppedAt);
  EXPECT_NEAR(AskNumber("status now_mp3 length"), kSongMs, 100);
  EXPECT_EQ(Ask("status now_mp3 volume"), "1000");

  // Playing again before the break works: the stream is opened anew.
  ASSERT_EQ(Send("play now_mp3 from 500"), 0u);
  EXPECT_NEAR(AskNumber("status now_mp3 position"), 500, 100);
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");
  EXPECT_EQ(Send("close now_mp3"), 0u);
}

}  // namespace

namespace {

// The sound written to a WAV file instead of a sound card.
WavStat PlayIntoWav(const std::string& url, const std::string& wav, const char* volume) {
  // The sink is set before the open so that this stream uses it; SetUp puts the silent one back
  // for the next test. Fixing the format at S16LE gives StatWav 16-bit samples whatever the
  // decoder delivers.
  setenv("SONABRI_AUDIO_SINK",
         ("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=" + wav).c_str(), 1);
  EXPECT_EQ(Send(OpenCommand(url)), 0u);
  // A null `volume` sends no setaudio at all, so the stream plays at the level it was opened with.
  if (volume) {
    EXPECT_EQ(Send(std::string("setaudio now_mp3 volume to ") + volume), 0u);
  }
  EXPECT_EQ(Send("play now_mp3"), 0u);
  EXPECT_TRUE(WaitForMode("now_mp3", "stopped", 10000ms));
  // The close has to come before StatWav: the file is complete only once the chain that writes it
  // has been shut down.
  EXPECT_EQ(Send("close now_mp3"), 0u);
  return StatWav(wav);
}

TEST_F(SoundDevice, WhatPlaysIsTheSongAtTheSetVolume) {
  WavStat full = PlayIntoWav(server.Url("/song.mp3"), Song().dir + "/full.wav", nullptr);
  // Length, pitch and loudness are checked apart, since each can be wrong while the others are
  // right: a cut song keeps its pitch, and a silent one its length.
  EXPECT_NEAR(full.seconds, kSongMs / 1000.0, 0.1);
  EXPECT_NEAR(full.hz, kSongHz, 10) << "what played is not the song";
  EXPECT_NEAR(full.rms, 0.354, 0.03) << "the song is silent or distorted";

  WavStat quarter = PlayIntoWav(server.Url("/song.mp3"), Song().dir + "/quarter.wav", "250");
  // Measured against the full run, so only the effect of the volume counts. The scale is linear in
  // amplitude: 250 / 1000 = 0.25, with 0.23 to 0.27 accepted.
  EXPECT_NEAR(quarter.rms / full.rms, 0.25, 0.02) << "volume 250 is not a quarter of the amplitude";
  EXPECT_NEAR(quarter.seconds, kSongMs / 1000.0, 0.1);
}

// MP3 addresses get a chain made for MP3; whatever is not MP3 still plays.
TEST_F(SoundDevice, WhatIsNotMp3PlaysThroughTheGenericChain) {
  // /wave.mp3 has an MP3 name but other content, so the name alone cannot settle which chain is
  // used. Both rounds write the same file, which works because each is closed and measured before
  // the next begins.
  for (const char* path : {"/song.wav", "/wave.mp3"}) {
    WavStat played = PlayIntoWav(server.Url(path), Song().dir + "/other.wav", nullptr);
    EXPECT_NEAR(played.seconds, kSongMs / 1000.0, 0.1) << path;
    EXPECT_NEAR(played.hz, kSongHz, 10) << path;
  }
}

// The decoder hands on a tenth of a second at a time, not each 26 ms frame:
// every buffer wakes the streaming thread and the sound server's thread.
TEST_F(SoundDevice, TheDecodedSoundReachesTheSinkInFewLargeBuffers) {
  // A directory of its own, because every file found in it is counted as one buffer: multifilesink
  // writes each buffer it gets to a new numbered file.
  const std::string dir = Song().dir + "/buffers";
  std::filesystem::create_directories(dir);
  setenv("SONABRI_AUDIO_SINK",
         ("audioconvert ! audio/x-raw,format=S16LE ! multifilesink location=" + dir + "/%06d.raw").c_str(),
         1);
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  ASSERT_EQ(Send("play now_mp3"), 0u);
  ASSERT_TRUE(WaitForMode("now_mp3", "stopped", 10000ms));
  EXPECT_EQ(Send("close now_mp3"), 0u);
  size_t buffers = 0;
  uintmax_t bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    ++buffers;
    bytes += file.file_size();
  }
  // One second is 44100 frames of 4 bytes, two channels of 16 bits each. A song of 8000 ms gives
  // 1411200 bytes, and the tolerance is a tenth of a second, 17640 bytes.
  EXPECT_NEAR(double(bytes), kSongMs / 1000.0 * 44100 * 4, 44100 * 4 * 0.1) << "sound was lost";
  // For 8000 ms at most 100 files are allowed. One buffer for each 26 ms frame would make about
  // 307.
  EXPECT_LE(buffers, size_t(kSongMs / 80)) << "buffers average under 80 ms";
  // Files left behind would be added to the count if the test ran again in the same directory.
  std::filesystem::remove_all(dir);
}

TEST_F(SoundDevice, ConnectionLostOnceIsResumedWhereItBroke) {
  WavStat played = PlayIntoWav(server.Url("/flaky.mp3"), Song().dir + "/flaky.wav", nullptr);
  // The length is checked both ways: a stretch skipped at the break makes the file too short, and
  // one fetched and played twice makes it too long.
  EXPECT_NEAR(played.seconds, kSongMs / 1000.0, 0.1) << "the song did not play to its end";
  EXPECT_NEAR(played.hz, kSongHz, 10);
}

}  // namespace

namespace {

TEST_F(SoundDevice, RepliesAreCutToTheBufferAndErrorsLeaveItAlone) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
  char reply[8];
  // Seven letters and the zero fill all 8 bytes, so a write anywhere in the buffer can be seen.
  std::memcpy(reply, "xxxxxxx", 8);
  // The size given is 3 although the buffer has 8: the reply may use bytes 0 to 2, zero included,
  // and byte 3 must keep its 'x'. A cut reply still counts as success.
  ASSERT_EQ(mciSendStringA("status now_mp3 length", reply, 3, nullptr), 0u);
  EXPECT_STREQ(reply, "80") << "two digits of the length and the terminating zero";
  EXPECT_EQ(reply[3], 'x') << "written past the given size";
  // With a size of 1 there is room for the terminating zero only, so the answer is empty and still
  // no error.
  ASSERT_EQ(mciSendStringA("status now_mp3 volume", reply, 1, nullptr), 0u);
  EXPECT_STREQ(reply, "");

  // Refusals of several kinds: unreadable commands, unknown aliases, values out of range and an
  // open without an alias. The last one must fail before its address matters.
  const char* refused[] = {
      "",
      "stop now_mp3",
      "status now_mp3 colour",
      "status nosuch position",
      "play now_mp3 from abc",
      "play now_mp3 from 10 to 5",
      "play nosuch",
      "setaudio now_mp3 volume to 2000",
      "setaudio now_mp3 volume to",
      "Pause now_mp3 please",
      "open \"http://127.0.0.1:1/x.mp3\" type mpegvideo",
  };
  for (const char* command : refused) {
    // Filled anew for each command, so that a write is reported against the command that made it.
    std::memcpy(reply, "keepme", 7);
    EXPECT_NE(mciSendStringA(command, reply, sizeof reply, nullptr), 0u) << command;
    EXPECT_STREQ(reply, "keepme") << command << " wrote into the reply of a refused command";
  }
  // Several refused commands named the open stream. It must show no trace of them: not started by
  // "from 10 to 5", and not set to another volume by 2000.
  EXPECT_EQ(Ask("status now_mp3 mode"), "stopped") << "a refused command started the stream";
  EXPECT_EQ(AskNumber("status now_mp3 position"), 0);
  EXPECT_EQ(Ask("status now_mp3 volume"), "1000");
  // A null command gets the same code as an empty one and must not be read.
  EXPECT_EQ(mciSendStringA(nullptr, reply, sizeof reply, nullptr), MCIERR_MISSING_COMMAND_STRING);
}

TEST_F(SoundDevice, EveryCommandIsLoggedInOrder) {
  // The log is shared by the whole process and still holds the commands of earlier tests, closes
  // from TearDown included.
  platform_testing::ClearMciLog();
  const std::vector<std::string> sent = {
      OpenCommand(server.Url("/song.mp3")),
      "status now_mp3 length",
      "garbage in",
      "PLAY Now_Mp3",
      "Pause now_mp3",
      "status nosuch volume",
      "close now_mp3",
  };
  // The answers are dropped because some of these commands are meant to fail. Refused ones must be
  // logged too, and each with its text unchanged, as in "PLAY Now_Mp3".
  for (const std::string& command : sent) Ask(command);
  EXPECT_EQ(platform_testing::MciLog(), sent);
  platform_testing::ClearMciLog();
  EXPECT_TRUE(platform_testing::MciLog().empty());
}

}  // namespace

namespace {

// The refusal comes from the server once the seek is under way: the stream is
// then opened anew and plays from its start, and later seeks are refused at once.
TEST_F(SoundDevice, ServerWithoutRangesRefusesSeeksAndPlaysOn) {
  ASSERT_EQ(Send(OpenCommand(server.Url("/norange.mp3"))), 0u);
  ASSERT_EQ(Send("play now_mp3"), 0u);
  long started = WaitForPositionPast("now_mp3", 100);
  // An assertion that ends the test: the seeks below say nothing unless the stream is really
  // playing.
  ASSERT_GT(started, 100) << "the stream does not play";

  // Accepted, because the server's refusal is not known yet when play returns.
  EXPECT_EQ(Send("play now_mp3 from 6000"), 0u);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // Until the refusal arrives the position answers with the seek's target, 6000 or more. A drop
  // below 6000 is the sign that the stream was opened anew; the deadline ends the wait if that
  // never happens.
  while (AskNumber("status now_mp3 position") >= 6000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  long restarted = AskNumber("status now_mp3 position");
  EXPECT_LT(restarted, 1000) << "the refused seek did not start the stream over";
  // Measured from the new start, so it shows that the reopened stream really moves and does not
  // just report a low position.
  long playing = WaitForPositionPast("now_mp3", restarted + 200);
  EXPECT_GT(playing, restarted + 200) << "the stream went silent after a refused seek";
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");

  // The first refusal is remembered for this stream, so the error now comes back from the command
  // itself. Playing must go on undisturbed, and the 300 ms below allow for the sound played
  // between the two readings.
  EXPECT_EQ(Send("play now_mp3 from 4000"), MCIERR_HARDWARE) << "a second seek is refused at once";
  EXPECT_NEAR(AskNumber("status now_mp3 position"), playing, 300) << "a refused seek moved the stream";
  EXPECT_EQ(Ask("status now_mp3 mode"), "playing");
}

}  // namespace

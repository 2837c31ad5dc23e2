// A stream prepared to follow the playing one: joined without a gap, and
// given up cleanly in every way the player gives it up.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
#include "media_fixture.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

// One 440 Hz tone of 3 s cut in two, each half its own MP3 with the
// encoder's delay and padding, as two songs of one live album are.
struct Halves {
  std::string first, second;
};
const Halves& ToneHalves() {
  static const Halves halves = [] {
    Halves h{Song().dir + "/first.mp3", Song().dir + "/second.mp3"};
    const std::string d = Song().dir;
    const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + d +
                             "/tone.wav' synth 3 sine 440 gain -6 && sox '" + d + "/tone.wav' '" + d +
                             "/first.wav' trim 0 1.5 && sox '" + d + "/tone.wav' '" + d +
                             "/second.wav' trim 1.5 && lame --quiet -b 128 '" + d + "/first.wav' '" +
                             h.first + "' && lame --quiet -b 128 '" + d + "/second.wav' '" + h.second + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    return h;
  }();
  return halves;
}

// The 16-bit stereo samples of a WAV file's left channel.
std::vector<int16_t> LeftChannel(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> left;
  size_t data = bytes.find("data");
  if (data == std::string::npos) return left;
  for (size_t at = data + 8; at + 4 <= bytes.size(); at += 4)
    left.push_back(int16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)));
  return left;
}

// The longest run of near-silent samples between the tone's first and last
// loud sample: a sine crosses zero in a sample or two, a gap takes many.
size_t LongestSilenceInside(const std::vector<int16_t>& samples) {
  size_t longest = 0, run = 0;
  bool started = false;
  for (int16_t s : samples) {
    if (s > 64 || s < -64) {
      if (started) longest = std::max(longest, run);
      started = true;
      run = 0;
    } else if (started) {
      ++run;
    }
  }
  return longest;
}

class Follower : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
    window_ = MakeNoteListener();
  }
  void TearDown() override {
    Send("close next_mp3");
    Send("close now_mp3");
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    DestroyWindow(window_);
  }
  MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, window_); }
  std::string Ask(const std::string& command, MCIERROR* error = nullptr) {
    char reply[100] = "";
    MCIERROR result = mciSendStringA(command.c_str(), reply, sizeof reply, nullptr);
    if (error) *error = result;
    return reply;
  }
  static bool HasHeard(const Note& note) {
    for (const Note& n : Heard())
      if (n == note) return true;
    return false;
  }
  static bool WaitFor(const Note& note) {
    platform_testing::PumpUntil([&] { return HasHeard(note); }, 15000);
    return HasHeard(note);
  }
  // The first half under now_mp3 and the follower under next_mp3, ready.
  void OpenBoth(const std::string& next) {
    ASSERT_EQ(Send("open \"" + ToneHalves().first + "\" type mpegvideo alias now_mp3"), 0u);
    now_ = mciGetDeviceIDA("now_mp3");
    ASSERT_EQ(Send("open \"" + next + "\" type mpegvideo alias next_mp3 after now_mp3 notify"), 0u);
    next_ = mciGetDeviceIDA("next_mp3");
    ASSERT_NE(next_, 0u);
  }

  MediaServer server;
  HWND window_ = nullptr;
  MCIDEVICEID now_ = 0, next_ = 0;
};

TEST_F(Follower, JoinsOnTheSampleAfterTheEndAndBecomesTheDevice) {
  const std::string wav = Song().dir + "/joined.wav";
  setenv("SONABRI_AUDIO_SINK",
         ("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=" + wav).c_str(), 1);
  OpenBoth(ToneHalves().second);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next_})) << "the follower never became ready";
  MCIERROR error = 0;
  EXPECT_NEAR(std::strtol(Ask("status next_mp3 length", &error).c_str(), nullptr, 10), 1500, 60);
  Heard().clear();
  ASSERT_EQ(Send("play next_mp3 notify"), 0u);
  ASSERT_EQ(Send("play now_mp3 notify"), 0u);

  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next_})) << "no notify when the follower was heard";
  EXPECT_EQ(Ask("status next_mp3 length", &error), "");
  EXPECT_EQ(error, MCIERR_INVALID_DEVICE_NAME) << "the follower's alias outlived its switch";
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, now_})) << "now_mp3's play never ended";
  EXPECT_EQ(Heard().size(), 2u) << "the first stream's end was announced too";
  EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");
  EXPECT_NEAR(std::strtol(Ask("status now_mp3 length").c_str(), nullptr, 10), 1500, 60)
      << "the device does not answer for the stream it switched to";
  ASSERT_EQ(Send("close now_mp3"), 0u);

  const std::vector<int16_t> left = LeftChannel(wav);
  EXPECT_NEAR(double(left.size()), 3 * 44100.0, 44100 * 0.01) << "delay or padding was not trimmed";
  EXPECT_LE(LongestSilenceInside(left), 4u) << "a gap where the halves join";
}

// Once heard, the follower is the device's stream: a seek moves within it.
TEST_F(Follower, TheStreamSwitchedToSeeksWithinItself) {
  OpenBoth(ToneHalves().second);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next_}));
  Heard().clear();
  ASSERT_EQ(Send("play next_mp3 notify"), 0u);
  ASSERT_EQ(Send("play now_mp3 from 1300 notify"), 0u);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next_}));
  const long heardAt = std::strtol(Ask("status now_mp3 position").c_str(), nullptr, 10);
  EXPECT_LT(heardAt, 700) << "the position is not the new stream's";
  ASSERT_EQ(Send("play now_mp3 from 1200 notify"), 0u);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, now_}));
  EXPECT_EQ(Ask("status now_mp3 position"), "1500");
  EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");
}

// What gives a follower up, and what the first stream then does: it plays to
// its own end, which its play's notify announces.
struct GiveUpCase {
  const char* name;
  const char* next;    // path on the test server, or "" for the second half
  bool waitReady;      // wait for the follower's readiness first
  bool join;           // `play next_mp3 notify` once ready
  const char* then;    // command sent before the first stream ends, or ""
  WPARAM nextHears;    // the follower's last notify, 0 for none expected after readiness
  MCIERROR joinError;  // what a join sent at once (not ready) answers
};

const GiveUpCase GiveUpCases[] = {
    {"closed before it joined", "", true, false, "close next_mp3", 0, 0},
    {"closed once joined", "", true, true, "close next_mp3", MCI_NOTIFY_ABORTED, 0},
    {"fails to open", "/missing.mp3", false, false, "", MCI_NOTIFY_FAILURE, 0},
    {"not MP3", "/page.mp3", false, false, "", MCI_NOTIFY_FAILURE, 0},
    {"not ready in time", "/held.mp3", false, false, "", 0, MCIERR_DEVICE_NOT_READY},
};

TEST_F(Follower, GivenUpTheFirstStreamEndsAsAlone) {
  for (const GiveUpCase& c : GiveUpCases) {
    SCOPED_TRACE(c.name);
    Heard().clear();
    OpenBoth(*c.next ? server.Url(c.next) : ToneHalves().second);
    if (c.waitReady) {
      ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next_}));
    }
    if (c.joinError) {
      EXPECT_EQ(Send("play next_mp3 notify"), c.joinError);
    }
    if (c.join) {
      ASSERT_EQ(Send("play next_mp3 notify"), 0u);
    }
    ASSERT_EQ(Send("play now_mp3 notify"), 0u);
    if (*c.then) {
      EXPECT_EQ(Send(c.then), 0u);
    }
    if (c.nextHears) {
      EXPECT_TRUE(WaitFor({c.nextHears, next_}));
    }
    ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, now_})) << "the first stream did not end as alone";
    EXPECT_NEAR(std::strtol(Ask("status now_mp3 position").c_str(), nullptr, 10), 1500, 60);
    EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");
    Send("close next_mp3");
    ASSERT_EQ(Send("close now_mp3"), 0u);
  }
  server.ReleaseHeld();
}

TEST_F(Follower, GoesWithItsLeader) {
  OpenBoth(ToneHalves().second);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next_}));
  ASSERT_EQ(Send("close now_mp3"), 0u);
  MCIERROR error = 0;
  Ask("status next_mp3 length", &error);
  EXPECT_EQ(error, MCIERR_INVALID_DEVICE_NAME) << "the follower outlived the device it follows";
}

// Only the MP3 chain joins streams; another chain's song is followed by a start.
TEST_F(Follower, NeedsAnMp3Leader) {
  ASSERT_EQ(Send("open \"" + server.Url("/song.wav") + "\" type mpegvideo alias now_mp3"), 0u);
  EXPECT_EQ(Send("open \"" + ToneHalves().second + "\" type mpegvideo alias next_mp3 after now_mp3 notify"),
            MCIERR_UNSUPPORTED_FUNCTION);
  EXPECT_EQ(Send("open \"" + ToneHalves().second + "\" type mpegvideo alias next_mp3 after nothing notify"),
            MCIERR_INVALID_DEVICE_NAME);
}

}  // namespace

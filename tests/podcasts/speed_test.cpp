// Episodes faster or slower, the pitch kept: what the sound device writes
// and how long a clocked sink takes to play it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32.h"

namespace {

using namespace std::chrono_literals;

// Plays a generated 60 s tone through MCI command strings at several speeds and measures the
// result in two ways: by the file a wavenc sink writes and by the time a clocked fakesink takes.
// Each test puts its sink in SONABRI_AUDIO_SINK, then opens the device as "episode", and the
// fixture closes that alias afterwards. The tone's files belong to one static object the tests
// share. Sox both makes the tone and measures the output.
constexpr double kEpisodeSeconds = 60;
// Both constants repeat the 60 and 440 of the sox command in Episodes, so they change together,
// along with the "60000" expected as the length.
constexpr double kToneHz = 440;

std::string RunAndRead(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

struct Episodes {
  Episodes() {
    // An array and not a literal pointer, since mkdtemp writes the folder's real name over the
    // X's.
    char name[] = "/tmp/sonabri-speed-XXXXXX";
    dir = mkdtemp(name);
    wav = dir + "/episode.wav";
    mp3 = dir + "/episode.mp3";
    // The exit status is not read here; if either tool fails, SetUp finds no mp3 and reports that.
    std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                 "' synth 60 sine 440 gain -6 && lame --quiet -b 96 '" + wav + "' '" + mp3 + "'")
                    .c_str());
  }
  ~Episodes() { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir, wav, mp3;
};

const Episodes& TheEpisodes() {
  // Built at the first call and destroyed at program exit, so the files are made once and the
  // folder goes after the last test.
  static Episodes episodes;
  return episodes;
}

MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, nullptr); }

std::string Ask(const std::string& command) {
  // Starts empty, so a command that writes no reply reads as "".
  char reply[64] = "";
  mciSendStringA(command.c_str(), reply, sizeof reply, nullptr);
  return reply;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // A last look after the deadline, for a condition that came true during the final sleep.
  return condition();
}

struct WavStat {
  double hz = 0;
  double seconds = 0;
};

WavStat StatWav(const std::string& path) {
  // Sox prints its statistics to stderr, hence the redirect; "remix 1" measures the first channel
  // alone.
  std::istringstream out(RunAndRead("sox '" + path + "' -n remix 1 stat 2>&1"));
  WavStat stat;
  std::string line;
  auto valueOf = [](const std::string& l) { return std::atof(l.substr(l.find(':') + 1).c_str()); };
  while (std::getline(out, line)) {
    // rfind at position 0 tests for a prefix. A line that never comes leaves its field at 0, which
    // the tests' ranges reject.
    if (line.rfind("Rough   frequency", 0) == 0) stat.hz = valueOf(line);
    if (line.rfind("Length (seconds)", 0) == 0) stat.seconds = valueOf(line);
  }
  return stat;
}

class EpisodeSpeed : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the first TheEpisodes() call, whose constructor runs both tools.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
      GTEST_SKIP() << "no sox/lame";
    ASSERT_EQ(access(TheEpisodes().mp3.c_str(), R_OK), 0) << "the episode was not made";
  }
  void TearDown() override { Send("close episode"); }
};

// Written to a file as fast as it decodes: the length of what came out is the speed, the tone the pitch.
TEST_F(EpisodeSpeed, WhatIsWrittenIsShorterOrLongerAtTheSamePitch) {
  const struct {
    const std::string* file;
    uint32_t speed;
  } cases[] = {
      {&TheEpisodes().mp3, 1000}, {&TheEpisodes().mp3, 1500}, {&TheEpisodes().mp3, 2000},
      {&TheEpisodes().mp3, 750},  {&TheEpisodes().wav, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.file + " at " + std::to_string(c.speed));
    const std::string out = TheEpisodes().dir + "/out.wav";
    setenv("SONABRI_AUDIO_SINK",
           ("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=" + out).c_str(), 1);
    ASSERT_EQ(Send("open \"" + *c.file + "\" type mpegvideo alias episode"), 0u);
    ASSERT_EQ(Send("set episode speed to " + std::to_string(c.speed)), 0u);
    ASSERT_EQ(Send("play episode"), 0u);
    EXPECT_TRUE(WaitFor([] { return Ask("status episode mode") == "stopped"; }, 120s));
    EXPECT_EQ(Ask("status episode length"), "60000") << "the length stays the stream's own";
    // Closed before the file is measured, which also frees the alias for the next case's open.
    Send("close episode");
    const WavStat stat = StatWav(out);
    // At 1500 the file should last 60 * 1000 / 1500 = 40 s, at 750 it should last 80 s.
    EXPECT_NEAR(stat.seconds, kEpisodeSeconds * 1000 / c.speed, 0.3);
    // Plain resampling at 1500 would raise the tone to 660 Hz, far outside the 15 Hz allowed.
    EXPECT_NEAR(stat.hz, kToneHz, 15) << "the pitch moved with the speed";
  }
}

TEST_F(EpisodeSpeed, RatesOutsideTheRangeAreRefused) {
  setenv("SONABRI_AUDIO_SINK", "fakesink", 1);
  ASSERT_EQ(Send("open \"" + TheEpisodes().mp3 + "\" type mpegvideo alias episode"), 0u);
  const struct {
    const char* command;
    MCIERROR error;
  } cases[] = {
      {"set episode speed to 249", MCIERR_OUTOFRANGE},
      {"set episode speed to 4001", MCIERR_OUTOFRANGE},
      {"set episode speed", MCIERR_MISSING_PARAMETER},
      {"set episode pitch to 1000", MCIERR_UNRECOGNIZED_KEYWORD},
      {"SET Episode SPEED TO 1250", 0},
      {"set nothing speed to 1000", MCIERR_INVALID_DEVICE_NAME},
  };
  // The cases share one open device and run in order, so the valid mixed-case command also shows
  // that the refusals before it left the device usable.
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.error) << c.command;
}

// On a sink that keeps time, 1.5x plays the 60 s episode in 40 s: the stream's position
// is read against the sink's clock (the monotonic clock fakesink syncs to) from a second in to its end.
TEST_F(EpisodeSpeed, OneAndAHalfPlaysSixtySecondsInForty) {
  setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
  ASSERT_EQ(Send("open \"" + TheEpisodes().mp3 + "\" type mpegvideo alias episode"), 0u);
  ASSERT_EQ(Send("set episode speed to 1500"), 0u);
  ASSERT_EQ(Send("play episode"), 0u);
  int64_t firstPosition = 0;
  // The condition stores the position it reads, so the value that ended the wait is the one the
  // sum below uses.
  ASSERT_TRUE(WaitFor(
      [&] { return (firstPosition = std::atoll(Ask("status episode position").c_str())) >= 1000; }, 30s));
  const auto firstAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([] { return Ask("status episode mode") == "stopped"; }, 120s));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstAt).count();
  // Scales the measured part up to the whole episode: from position 1000, 59000 ms remain, which
  // take about 39.33 s at 1.5x, and 39.33 * 60000 / 59000 gives 40 s.
  const double whole = elapsed * kEpisodeSeconds * 1000 / (kEpisodeSeconds * 1000 - firstPosition);
  EXPECT_NEAR(whole, 40.0, 1.0) << "60 s at 1.5x took " << whole << " s";
}

}  // namespace

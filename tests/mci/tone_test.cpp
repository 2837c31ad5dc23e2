// A stream's own gain and equalizer, measured on what the device wrote: levels
// as the commands ask, and at a gapless join the follower's gain starting on
// its first sample, not before.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "media_fixture.h"
#include "platform/mci/command.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

// Must match the 44100 in Tone's sox command, because the tests turn seconds into sample indexes
// with it: kRate / 4 is sample 11025, a quarter of a second in.
constexpr int kRate = 44100;

// A sine of `hz` at `dbfs` for `seconds`, as an MP3 (or a WAV, which takes the
// generic chain), made once in the test's folder.
std::string Tone(double hz, double dbfs, double seconds, const char* ext = "mp3") {
  const std::string d = Song().dir;
  // Tone(1000, -18, 2) becomes tone-1000-18-20.mp3. Fractions of a hertz or decibel, and anything
  // below a tenth of a second, are cut from the name, so two tones that differ only there would
  // share one file.
  const std::string name = d + "/tone-" + std::to_string(int(hz)) + "-" + std::to_string(int(-dbfs)) + "-" +
                           std::to_string(int(seconds * 10)) + "." + ext;
  // The name carries the parameters, so a file that can be opened is taken as the finished tone
  // and is not made again.
  if (std::ifstream(name).good()) return name;
  const std::string wav = name + ".wav";
  // The synthesised sine is at full scale, so the gain in dB that follows is also its peak level
  // in dBFS.
  std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) + " sine " +
                     std::to_string(hz) + " gain " + std::to_string(dbfs);
  // Both branches hang on &&, so a failing sox stops the chain and its exit status reaches the
  // check below. The WAV case only renames, as sox wrote to `name` plus a second .wav.
  make += std::string(ext) == "mp3" ? " && lame --quiet -b 192 '" + wav + "' '" + name + "'"
                                    : " && mv '" + wav + "' '" + name + "'";
  // A tone that can't be made, for instance because sox or lame is not installed, ends the whole
  // test program instead of letting level checks run on nothing.
  if (std::system(make.c_str()) != 0) std::abort();
  return name;
}

// The left channel of a 32-bit float WAV file.
std::vector<float> LeftSamples(const std::string& wav) {
  // A file that can't be opened gives an empty string, so the search below finds nothing and the
  // caller gets no samples.
  std::ifstream in(wav, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> left;
  size_t data = bytes.find("data");
  if (data == std::string::npos) return left;
  // Skips the chunk's 4-byte name and 4-byte size, then takes frames of 8 bytes, left float first
  // and right float after it, so the recording must be stereo. The size is not read: samples run
  // to the end of the file, and a partial last frame is dropped.
  for (size_t at = data + 8; at + 8 <= bytes.size(); at += 8) {
    float sample = 0;
    // Copied bytewise because a float in the string need not be aligned.
    std::memcpy(&sample, bytes.data() + at, 4);
    left.push_back(sample);
  }
  return left;
}

// The level of samples [from, to) in dB, where 0 is a constant full-scale value, so a full-scale
// sine reads 10 * log10(0.5), about -3 dB. `to` is cut to the recording's length. An empty range
// gives -200, the same as pure silence, where the added 1e-20 keeps the logarithm finite.
double RmsDb(const std::vector<float>& samples, size_t from, size_t to) {
  double sum = 0;
  to = std::min(to, samples.size());
  if (to <= from) return -200;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return 10 * std::log10(sum / double(to - from) + 1e-20);
}

// The level of the middle of a recording, away from the encoder's edges.
double MiddleDb(const std::vector<float>& samples) {
  // For a 2-second tone of 88200 samples this measures 22050 to 66150.
  return RmsDb(samples, samples.size() / 4, samples.size() * 3 / 4);
}

// Tests use the aliases now_mp3 and next_mp3, which TearDown closes; a test that opens another
// alias must close it itself.
class StreamLevels : public ::testing::Test {
 protected:
  void SetUp() override { window_ = MakeNoteListener(); }
  void TearDown() override {
    // Errors are ignored here, since a test has often closed its streams already. These closes
    // matter when an ASSERT left the test early.
    Send("close next_mp3");
    Send("close now_mp3");
    // Lets running work items finish, for at most 20 seconds, while the window still exists, so
    // that they don't run on into the next test.
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    DestroyWindow(window_);
  }
  // The window is the callback for commands that end in "notify"; its notes are what HasHeard
  // looks through.
  MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, window_); }
  static bool HasHeard(const Note& note) {
    // Looks through all notes since the last Heard().clear(), so a test clears the list before a
    // play. Otherwise an earlier note with the same code and device would end the wait at once.
    for (const Note& n : Heard())
      if (n == note) return true;
    return false;
  }
  static bool WaitFor(const Note& note) {
    // The pump also ends after 30 seconds, so the list is checked once more to tell a note from a
    // timeout.
    platform_testing::PumpUntil([&] { return HasHeard(note); }, 30000);
    return HasHeard(note);
  }
  // Float samples into a file, as fast as they come.
  std::string RecordInto(const std::string& name) {
    const std::string wav = Song().dir + "/" + name + ".wav";
    // Replaces the setting of an earlier call, so call this before opening the stream that is to
    // be recorded.
    setenv("SONABRI_AUDIO_SINK",
           ("audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location=" + wav + "").c_str(), 1);
    return wav;
  }
  // Opens `song`, sends each command, plays it to its end and reads what was written.
  std::vector<float> Play(const std::string& song, const std::vector<std::string>& commands) {
    // The same file is written on each call, which is why the samples are returned and not the
    // path.
    const std::string wav = RecordInto("played");
    // EXPECT and not ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_EQ(Send("open \"" + song + "\" type mpegvideo alias now_mp3"), 0u);
    for (const std::string& command : commands) EXPECT_EQ(Send(command), 0u) << command;
    Heard().clear();
    EXPECT_EQ(Send("play now_mp3 notify"), 0u);
    // The device ID is looked up while the alias is still open, before the wait begins.
    EXPECT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, mciGetDeviceIDA("now_mp3")})) << song;
    EXPECT_EQ(Send("close now_mp3"), 0u);
    return LeftSamples(wav);
  }
  HWND window_ = nullptr;
};

TEST(ToneCommands, AreParsedWithTheirRanges) {
  struct Case {
    const char* text;
    MCIERROR error;
    MciAudioItem item;
    // In hundredths of a decibel: -600 is -6 dB. The rows put gain's upper limit at 2000 and
    // refuse -6001; a band takes -2400 and 1200 and refuses 1201. The volume row expects 0, so its
    // 500 must not end up here.
    int32_t centiDb;
    // Bands count from 1 to 10; rows for other items expect 0.
    uint32_t band;
    bool on;
  };
  const Case cases[] = {
      {"setaudio a gain to -600", 0, MciAudioItem::Gain, -600, 0, false},
      {"SetAudio a GAIN TO +1250", 0, MciAudioItem::Gain, 1250, 0, false},
      {"setaudio a gain to 2000", 0, MciAudioItem::Gain, 2000, 0, false},
      {"setaudio a gain to 2001", MCIERR_OUTOFRANGE, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a gain to -6001", MCIERR_OUTOFRANGE, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a gain to -6.5", MCIERR_BAD_INTEGER, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a gain to -", MCIERR_BAD_INTEGER, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a gain -600", MCIERR_UNRECOGNIZED_KEYWORD, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a gain to", MCIERR_MISSING_PARAMETER, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a gain to 5 more", MCIERR_UNRECOGNIZED_KEYWORD, MciAudioItem::Gain, 0, 0, false},
      {"setaudio a equalizer on", 0, MciAudioItem::Equalizer, 0, 0, true},
      {"setaudio a equalizer OFF", 0, MciAudioItem::Equalizer, 0, 0, false},
      {"setaudio a equalizer maybe", MCIERR_UNRECOGNIZED_KEYWORD, MciAudioItem::Equalizer, 0, 0, false},
      {"setaudio a equalizer", MCIERR_MISSING_PARAMETER, MciAudioItem::Equalizer, 0, 0, false},
      {"setaudio a band 1 to -2400", 0, MciAudioItem::Band, -2400, 1, false},
      {"setaudio a band 10 to 1200", 0, MciAudioItem::Band, 1200, 10, false},
      {"setaudio a band 6 to 1201", MCIERR_OUTOFRANGE, MciAudioItem::Band, 0, 0, false},
      {"setaudio a band 0 to 100", MCIERR_OUTOFRANGE, MciAudioItem::Band, 0, 0, false},
      {"setaudio a band 11 to 100", MCIERR_OUTOFRANGE, MciAudioItem::Band, 0, 0, false},
      {"setaudio a band x to 100", MCIERR_BAD_INTEGER, MciAudioItem::Band, 0, 0, false},
      {"setaudio a volume to 500", 0, MciAudioItem::Volume, 0, 0, false},
  };
  for (const Case& c : cases) {
    // A new command for each row, so no field can carry over from the row before.
    MciCommand cmd;
    EXPECT_EQ(ParseMciCommand(c.text, cmd), c.error) << c.text;
    // After an error only the code is compared; the other columns of such rows are filler.
    if (c.error) continue;
    EXPECT_EQ(cmd.audio, c.item) << c.text;
    EXPECT_EQ(cmd.centiDb, c.centiDb) << c.text;
    EXPECT_EQ(cmd.band, c.band) << c.text;
    EXPECT_EQ(cmd.equalizerOn, c.on) << c.text;
  }
}

// Each case's level change against the same song played untouched.
TEST_F(StreamLevels, LevelsChangeAsTheCommandsSay) {
  struct Case {
    const char* what;
    std::string song;
    std::vector<std::string> commands;
    // The expected difference to the untouched song. For gain and volume together it is 6 + 20 *
    // log10(0.5), about -0.02 dB: half volume cancels the gain, so losing either one would miss by
    // 6 dB.
    double changeDb;
    double toleranceDb;
  };
  // The peaks at -18 dBFS leave room for the largest boost: +12 dB brings them to -6 dBFS, still
  // below clipping, which would flatten the measured change.
  const std::string k1 = Tone(1000, -18, 2), k100 = Tone(100, -18, 2), wav1 = Tone(1000, -18, 2, "wav");
  const std::vector<std::string> eq = {"setaudio now_mp3 band 6 to 1200", "setaudio now_mp3 equalizer on"};
  const Case cases[] = {
      {"gain -6 dB", k1, {"setaudio now_mp3 gain to -600"}, -6, 0.5},
      {"gain +6 dB", k1, {"setaudio now_mp3 gain to 600"}, 6, 0.5},
      {"gain -6 dB, generic chain", wav1, {"setaudio now_mp3 gain to -600"}, -6, 0.5},
      {"1 kHz band +12 dB on a 1 kHz tone", k1, eq, 12, 1},
      {"1 kHz band +12 dB on a 100 Hz tone", k100, eq, 0, 1},
      {"1 kHz band +12 dB, generic chain",
       wav1,
       {"setaudio now_mp3 band 6 to 1200", "setaudio now_mp3 equalizer on"},
       12,
       1},
      {"bands set, equalizer off",
       k1,
       {"setaudio now_mp3 band 6 to 1200", "setaudio now_mp3 equalizer off"},
       0,
       0.05},
      {"equalizer on, then off again",
       k1,
       {"setaudio now_mp3 band 6 to 1200", "setaudio now_mp3 equalizer on", "setaudio now_mp3 equalizer off"},
       0,
       0.05},
      {"gain and volume together",
       k1,
       {"setaudio now_mp3 gain to 600", "setaudio now_mp3 volume to 500"},
       6 + 20 * std::log10(0.5),
       0.5},
  };
  for (const Case& c : cases) {
    // Both recordings go through the same decoder and chain, so whatever those do to the level
    // cancels out in the difference.
    const double plain = MiddleDb(Play(c.song, {}));
    const double toned = MiddleDb(Play(c.song, c.commands));
    std::printf("%s: %+.2f dB\n", c.what, toned - plain);
    EXPECT_NEAR(toned - plain, c.changeDb, c.toleranceDb)
        << c.what << ": " << plain << " dB to " << toned << " dB";
  }
}

// A change while playing is heard in the same stream, without a restart.
TEST_F(StreamLevels, AChangeWhilePlayingIsHeardInTheSameStream) {
  const std::string wav = RecordInto("changed");
  // Replaces the sink RecordInto has just set, keeping its path. With sync=true the file is
  // written at playing speed; otherwise the song could be finished before the change below is
  // sent.
  setenv(
      "SONABRI_AUDIO_SINK",
      ("audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink location=" + wav + " sync=true").c_str(),
      1);
  ASSERT_EQ(Send("open \"" + Tone(1000, -18, 3) + "\" type mpegvideo alias now_mp3"), 0u);
  Heard().clear();
  ASSERT_EQ(Send("play now_mp3 notify"), 0u);
  const MCIDEVICEID id = mciGetDeviceIDA("now_mp3");
  // Waits for the 1-second mark, which lies between the two measured stretches: 0.25 to 0.75 s
  // before the change and, in a 3-second file, 2.5 to 2.9 s after it. An empty reply reads as 0
  // and keeps the wait going.
  platform_testing::PumpUntil(
      [] {
        char reply[32] = "";
        mciSendStringA("status now_mp3 position", reply, sizeof reply, nullptr);
        return std::atol(reply) >= 1000;
      },
      20000);
  ASSERT_EQ(Send("setaudio now_mp3 band 6 to 1200"), 0u);
  ASSERT_EQ(Send("setaudio now_mp3 equalizer on"), 0u);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, id}));
  ASSERT_EQ(Send("close now_mp3"), 0u);
  const std::vector<float> left = LeftSamples(wav);
  // Keeps the subtractions from left.size() below from wrapping around and the two stretches from
  // overlapping.
  ASSERT_GT(left.size(), size_t(kRate * 2.5));
  const double before = RmsDb(left, kRate / 4, kRate * 3 / 4);
  const double after = RmsDb(left, left.size() - kRate / 2, left.size() - kRate / 10);
  EXPECT_NEAR(after - before, 12, 1) << "the equalizer's change was not heard in the playing stream";
  // 132300 samples, give or take 882, which is 20 ms.
  EXPECT_NEAR(double(left.size()), 3.0 * kRate, kRate * 0.02) << "the stream restarted or skipped";
}

// Loud, then a follower at -20 dB set once its first audio is already
// waiting: the level falls on the follower's first sample, not before.
TEST_F(StreamLevels, AFollowersGainStartsOnItsFirstSample) {
  const std::string first = Tone(1000, -6, 1.5), second = Tone(1000, -6, 1);
  // The first song played alone tells at which sample the follower must begin: near 66150, within
  // 441 samples.
  const size_t firstLength = Play(first, {}).size();
  ASSERT_NEAR(double(firstLength), 1.5 * kRate, kRate * 0.01) << "the encoder's delay was not trimmed";

  const std::string wav = RecordInto("joined");
  ASSERT_EQ(Send("open \"" + first + "\" type mpegvideo alias now_mp3"), 0u);
  ASSERT_EQ(Send("open \"" + second + "\" type mpegvideo alias next_mp3 after now_mp3 notify"), 0u);
  const MCIDEVICEID now = mciGetDeviceIDA("now_mp3"), next = mciGetDeviceIDA("next_mp3");
  // This note answers the "notify" of the open and comes before any play, so the gain below meets
  // a follower that is already prepared.
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, next})) << "the follower never became ready";
  ASSERT_EQ(Send("setaudio next_mp3 gain to -2000"), 0u);
  EXPECT_EQ(Send("setaudio next_mp3 volume to 10"), MCIERR_UNSUPPORTED_FUNCTION);
  Heard().clear();
  // The follower gets its play first, while the stream before it has not started, so it is already
  // due when that one ends.
  ASSERT_EQ(Send("play next_mp3 notify"), 0u);
  ASSERT_EQ(Send("play now_mp3 notify"), 0u);
  ASSERT_TRUE(WaitFor({MCI_NOTIFY_SUCCESSFUL, now})) << "the joined streams never ended";
  ASSERT_EQ(Send("close now_mp3"), 0u);

  const std::vector<float> left = LeftSamples(wav);
  // Both songs in one file: 1.5 s and 1 s make 110250 samples, within 20 ms.
  ASSERT_NEAR(double(left.size()), 2.5 * kRate, kRate * 0.02);
  // 220 samples. Near-whole periods keep the level steady from window to window; a window cutting
  // periods at random points would waver by itself.
  const size_t window = kRate / 200;  // 5 ms, five periods of the tone
  const double loud = RmsDb(left, kRate / 2, kRate);
  const double quiet = RmsDb(left, firstLength + kRate / 4, firstLength + kRate * 3 / 4);
  EXPECT_NEAR(loud - quiet, 20, 0.5) << "the follower's gain is not what it was set to";
  std::printf("join: %.2f dB to %.2f dB at sample %zu\n", loud, quiet, firstLength);
  // Every 5 ms before the join is loud; from 5 ms after it every one is quiet.
  for (size_t at = kRate; at + window <= firstLength; at += window)
    EXPECT_NEAR(RmsDb(left, at, at + window), loud, 1)
        << "changed " << (firstLength - at) * 1000.0 / kRate << " ms before the join";
  // Starts one window after the join, at 66370 if the first song has 66150 samples, and goes on
  // for the rest of the follower's first half second.
  for (size_t at = firstLength + window; at + window <= firstLength + kRate / 2; at += window)
    EXPECT_NEAR(RmsDb(left, at, at + window), quiet, 1)
        << "still loud " << (at - firstLength) * 1000.0 / kRate << " ms after the join";
}

}  // namespace

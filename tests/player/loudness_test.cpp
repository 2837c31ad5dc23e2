// The gain a song is given, from the listener's loudness choices and the
// gains the service knows, and the device commands that carry it.
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "player/loudness.h"

namespace {

// The highest gain in dB that a linear peak allows before it passes full scale at 1.0: a peak of
// 0.9 leaves about 0.92 dB, and a peak above 1.0 gives a negative limit.
double PeakLimitDb(double peak) { return -20 * std::log10(peak); }

TEST(SongGain, FollowsModePreampFallbackAndPeak) {
  // The order is track gain, track peak, album gain, album peak; the unequal gains let a result
  // show which one was taken.
  const SongGains tagged{-7.5, 0.5, -9.0, 0.6};
  const SongGains trackOnly{-4.0, 0.4, std::nullopt, std::nullopt};
  const SongGains albumOnly{std::nullopt, std::nullopt, -3.0, 0.5};
  const SongGains none{};
  const SongGains loudPeak{6.0, 0.9, std::nullopt, std::nullopt};  // +6 dB would clip its peak
  const SongGains noPeak{6.0, std::nullopt, std::nullopt, std::nullopt};
  struct Case {
    const char* what;
    LoudnessChoice choice;
    SongGains gains;
    bool albumInOrder;
    double expected;
  };
  // The order is mode, preamp, fallback. Both are nonzero here, so the expected 0 would fail if
  // Off let either through.
  const LoudnessChoice off{LoudnessMode::Off, 3, -5};
  const LoudnessChoice track{LoudnessMode::Track, 0, -5};
  const LoudnessChoice album{LoudnessMode::Album, 0, -5};
  const LoudnessChoice autoMode{LoudnessMode::Auto, 0, -5};
  const LoudnessChoice trackPreamp{LoudnessMode::Track, 2, -5};
  // Outside Off, an expected value is the tagged gain, or the fallback when there is none, plus
  // the preamp, capped by the peak limit. For example -4 + 2 = -2 stays under the 7.96 dB a 0.4
  // peak allows.
  const Case cases[] = {
      {"off ignores gains and preamp", off, tagged, true, 0},
      {"track", track, tagged, false, -7.5},
      {"album", album, tagged, false, -9.0},
      {"auto in an album's order", autoMode, tagged, true, -9.0},
      {"auto out of order", autoMode, tagged, false, -7.5},
      {"album without an album gain takes the track's", album, trackOnly, false, -4.0},
      {"track without a track gain takes the album's", track, albumOnly, false, -3.0},
      {"no gain: the fallback", track, none, false, -5},
      {"no gain: the fallback and the preamp", trackPreamp, none, false, -3},
      {"preamp on the track gain", trackPreamp, tagged, false, -5.5},
      {"peak protection lowers the gain", track, loudPeak, false, PeakLimitDb(0.9)},
      {"peak protection with the preamp", trackPreamp, trackOnly, false,
       PeakLimitDb(0.4) < -2 ? PeakLimitDb(0.4) : -2},
      {"no peak known: no protection", track, noPeak, false, 6.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ChooseSongGainDb(c.choice, c.gains, c.albumInOrder), c.expected, 1e-9) << c.what;
}

// A song's peak times its gain never passes full scale.
TEST(SongGain, NeverClipsAKnownPeak) {
  // A peak of 1.4 needs a cut of about 2.92 dB even when the tag says 0. With the preamp of 6, a
  // tagged 19 asks for 25 dB, which a 0.05 peak allows (limit 26.02) and a 0.3 peak does not
  // (limit 10.46).
  for (double peak : {0.05, 0.3, 0.7, 0.99, 1.0, 1.4}) {
    for (double tagged : {-12.0, 0.0, 8.0, 19.0}) {
      const SongGains gains{tagged, peak, std::nullopt, std::nullopt};
      const double db = ChooseSongGainDb({LoudnessMode::Track, 6, 0}, gains, false);
      EXPECT_LE(peak * std::pow(10, db / 20), 1.0 + 1e-9) << peak << " at " << tagged << " dB";
    }
  }
}

TEST(ToneCommandsTest, SayWhatDiffersFromAStreamsStartOrEverything) {
  EqualizerChoice flatOff;
  EqualizerChoice eq;
  eq.on = true;
  eq.preampDb = -3;
  eq.bandsDb[5] = 12;
  eq.bandsDb[0] = -2.5;
  struct Case {
    const char* what;
    double gainDb;
    EqualizerChoice eq;
    bool all;
    std::vector<std::string> expected;
  };
  // Commands carry hundredths of a dB and count bands from 1, so bandsDb[5] = 12 becomes "band 6
  // to 1200". With `all` false, flat bands and a switched-off equalizer yield no command; with
  // `all` true they are written out as well.
  const Case cases[] = {
      {"nothing to change", 0, flatOff, false, {}},
      {"a gain", -6.5, flatOff, false, {"setaudio a gain to -650"}},
      {"equalizer on, its preamp in the gain",
       0,
       eq,
       false,
       {"setaudio a gain to -300", "setaudio a band 1 to -250", "setaudio a band 6 to 1200",
        "setaudio a equalizer on"}},
      {"everything, equalizer off",
       1,
       flatOff,
       true,
       {"setaudio a gain to 100", "setaudio a band 1 to 0", "setaudio a band 2 to 0",
        "setaudio a band 3 to 0", "setaudio a band 4 to 0", "setaudio a band 5 to 0",
        "setaudio a band 6 to 0", "setaudio a band 7 to 0", "setaudio a band 8 to 0",
        "setaudio a band 9 to 0", "setaudio a band 10 to 0", "setaudio a equalizer off"}},
      {"a gain beyond the device's range", 30, flatOff, false, {"setaudio a gain to 2000"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToneCommands("a", c.gainDb, c.eq, c.all), c.expected) << c.what;
}

}  // namespace

// Each song's gain and the equalizer, set on the song's own stream: the
// listener's choices (store/settings_file.h: loudness.*, equalizer.*) over
// the gains the service gives in the song detail. GUI thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "service/song_detail.h"

enum class LoudnessMode { Off, Track, Album, Auto };

struct LoudnessChoice {
  LoudnessMode mode = LoudnessMode::Off;
  double preampDb = 0;    // on every song's gain
  double fallbackDb = 0;  // the gain of a song that carries none
};

// The gain in dB for a song: its track or album gain as the mode says (auto:
// the album's while the queue plays an album in order), the other when it
// lacks that one, else the fallback; plus the preamp; lowered so that its
// peak, when known, stays at or below full scale. Off is 0 dB.
double ChooseSongGainDb(const LoudnessChoice& choice, const SongGains& gains, bool albumInOrder);

struct EqualizerChoice {
  bool on = false;
  double preampDb = 0;
  std::array<double, 10> bandsDb{};  // 31 Hz .. 16 kHz
};

LoudnessChoice LoudnessFromSettings();
EqualizerChoice EqualizerFromSettings();

// The device commands that give the stream `alias` the song's tone; only
// what differs from a stream's own start (0 dB, equalizer off) unless `all`.
std::vector<std::string> ToneCommands(const char* alias, double gainDb, const EqualizerChoice& eq, bool all);

// Sets the tone of the stream `alias` for a song with these gains now.
void ApplySongTone(const char* alias, const SongGains& gains, bool albumInOrder, bool all);

// Applies a loudness or equalizer change at once to the streams the opener
// names (it calls `again` for each); subscribed once.
using ToneRefresher = void (*)();
void WatchToneSettings(ToneRefresher again);

/*
 * Turns the listener's settings and a song's gains into device commands for one stream.
 * ApplySongTone reads the settings afresh at each call, lets ChooseSongGainDb settle a single
 * gain, and sends what ToneCommands builds from it and the equalizer. Separately,
 * WatchToneSettings keeps one refresher function, which OnSettingChanged calls when a loudness or
 * equalizer key changes.
 */
#include "player/loudness.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include "platform/win32.h"
#include "store/settings_file.h"

namespace {

// The device's range of a stream's gain, and of a band.
constexpr double kMinGainDb = -60, kMaxGainDb = 20;
constexpr double kMinBandDb = -24, kMaxBandDb = 12;

// Unknown or differently cased text means Off, so a mistyped setting leaves the gain at 0 dB.
LoudnessMode ModeFromText(const std::string& text) {
  if (text == "track") return LoudnessMode::Track;
  if (text == "album") return LoudnessMode::Album;
  if (text == "auto") return LoudnessMode::Auto;
  return LoudnessMode::Off;
}

// The commands take whole hundredths of a decibel: -4.5 dB is sent as "-450".
std::string CentiDb(double db) { return std::to_string(std::lround(db * 100)); }

ToneRefresher Refresher = nullptr;

void OnSettingChanged(const char* key, void*) {
  const std::string name = key ? key : "";
  if (Refresher && (name.rfind("loudness.", 0) == 0 || name.rfind("equalizer.", 0) == 0)) Refresher();
}

}  // namespace

double ChooseSongGainDb(const LoudnessChoice& choice, const SongGains& gains, bool albumInOrder) {
  if (choice.mode == LoudnessMode::Off) return 0;
  const bool album =
      choice.mode == LoudnessMode::Album || (choice.mode == LoudnessMode::Auto && albumInOrder);
  std::optional<double> gain = album ? gains.albumGain : gains.trackGain;
  std::optional<double> peak = album ? gains.albumPeak : gains.trackPeak;
  // Gain and peak are swapped together, since a track's peak says nothing about the level reached
  // under the album's gain.
  if (!gain) {
    gain = album ? gains.trackGain : gains.albumGain;
    peak = album ? gains.trackPeak : gains.albumPeak;
  }
  double db = (gain ? *gain : choice.fallbackDb) + choice.preampDb;
  // A peak of 0.5 allows at most about +6.02 dB, so a wanted 8 dB is cut to that. The fallback
  // gain skips this limit even if a peak is known.
  if (gain && peak && *peak > 0) db = std::min(db, -20 * std::log10(*peak));
  return std::clamp(db, kMinGainDb, kMaxGainDb);
}

LoudnessChoice LoudnessFromSettings() {
  LoudnessChoice choice;
  choice.mode = ModeFromText(SettingText("loudness.mode", "off"));
  choice.preampDb = std::clamp(SettingNumber("loudness.preampDb", 0), -6.0, 6.0);
  choice.fallbackDb = std::clamp(SettingNumber("loudness.fallbackDb", 0), -24.0, 12.0);
  return choice;
}

EqualizerChoice EqualizerFromSettings() {
  EqualizerChoice eq;
  eq.on = SettingFlag("equalizer.on", false);
  eq.preampDb = std::clamp(SettingNumber("equalizer.preampDb", 0), -12.0, 12.0);
  const std::vector<double> bands = SettingNumbers("equalizer.bandsDb");
  // Missing bands stay at 0 and surplus ones are ignored. The finite check comes first because
  // clamp would let a NaN through.
  for (size_t i = 0; i < eq.bandsDb.size() && i < bands.size(); ++i)
    eq.bandsDb[i] = std::isfinite(bands[i]) ? std::clamp(bands[i], -12.0, 12.0) : 0;
  return eq;
}

std::vector<std::string> ToneCommands(const char* alias, double gainDb, const EqualizerChoice& eq, bool all) {
  const std::string device = std::string("setaudio ") + alias;
  std::vector<std::string> commands;
  // The equalizer's preamp is part of the stream's gain while it is on.
  const double total = std::clamp(gainDb + (eq.on ? eq.preampDb : 0), kMinGainDb, kMaxGainDb);
  // Gain -3.2 with an equalizer preamp of -1.3 gives "gain to -450". With `all`, zeros are sent
  // too, because a stream already playing may still carry earlier values.
  if (all || std::lround(total * 100) != 0) commands.push_back(device + " gain to " + CentiDb(total));
  if (!all && !eq.on) return commands;
  for (size_t band = 0; band < eq.bandsDb.size(); ++band) {
    const double db = std::clamp(eq.bandsDb[band], kMinBandDb, kMaxBandDb);
    if (all || std::lround(db * 100) != 0)
      commands.push_back(device + " band " + std::to_string(band + 1) + " to " + CentiDb(db));
  }
  commands.push_back(device + " equalizer " + (eq.on ? "on" : "off"));
  return commands;
}

void ApplySongTone(const char* alias, const SongGains& gains, bool albumInOrder, bool all) {
  const double gain = ChooseSongGainDb(LoudnessFromSettings(), gains, albumInOrder);
  for (const std::string& command : ToneCommands(alias, gain, EqualizerFromSettings(), all))
    mciSendStringA(command.c_str(), nullptr, 0, nullptr);
}

void WatchToneSettings(ToneRefresher again) {
  // A refresher already set means the subscription exists, so a later call just replaces the
  // function.
  if (!Refresher) SubscribeSettings(OnSettingChanged, nullptr);
  Refresher = again;
}

// The listener's choices: one JSON object of flat keys in
// $XDG_CONFIG_HOME/sonabri/settings.json (else ~/.config/sonabri/). Read once
// at start; each change rewrites the file atomically and tells the
// subscribers. A damaged file is set aside with one line and the defaults
// hold. An environment variable named for a key wins over the file, for
// scripts and tests; the settings page shows it greyed. GUI thread only.
// Texts are UTF-8.
//
// Keys (a missing or mistyped value reads as the caller's fallback):
//   playback.restoreSession      bool     true
//   playback.doubleClickReplaces bool     true (false: a double click appends to the queue)
//   library.folders              texts    SONABRI_MUSIC
//   download.folder              text     SONABRI_DOWNLOAD_DIR, $XDG_MUSIC_DIR/Sonabri
//   download.minFreeMb           number   SONABRI_MIN_FREE_MB, 100
//   loudness.mode                text     "off" | "track" | "album" | "auto"
//   loudness.preampDb            number   -6 .. +6
//   loudness.fallbackDb          number   gain of a song that carries none
//   equalizer.on                 bool     false
//   equalizer.preset             text     "flat" "pop" "rock" "classical" "jazz" "electronic"
//                                         "vocal" "bass" "custom"
//   equalizer.preampDb           number   -12 .. +12
//   equalizer.bandsDb            numbers  ten, 31 Hz .. 16 kHz, -12 .. +12
//   listenbrainz.on              bool
//   listenbrainz.url             text     SONABRI_LISTENBRAINZ_URL
//   subsonic.url, subsonic.user  text     SONABRI_SUBSONIC_URL, SONABRI_SUBSONIC_USER
//   subsonic.forwardsListens     bool
// Passwords and tokens never come here: they go to the secret store.
#pragma once
#include <string>
#include <vector>

// $XDG_CONFIG_HOME/sonabri/settings.json; empty when neither names a folder.
std::string DefaultSettingsPath();
// Reads the file (a missing one is no settings). Later changes are written there.
void LoadSettings(const std::string& path);
// Forgets every value and subscriber; the next change writes nowhere until a load.
void ResetSettings();

std::string SettingText(const char* key, const std::string& fallback = "");
bool SettingFlag(const char* key, bool fallback);
double SettingNumber(const char* key, double fallback);
std::vector<std::string> SettingTexts(const char* key);
std::vector<double> SettingNumbers(const char* key);

// Each writes the whole file atomically and then tells the subscribers; false
// when the file could not be written (the value still holds for this run).
bool SetSettingText(const char* key, const std::string& value);
bool SetSettingFlag(const char* key, bool value);
bool SetSettingNumber(const char* key, double value);
bool SetSettingTexts(const char* key, const std::vector<std::string>& values);
bool SetSettingNumbers(const char* key, const std::vector<double>& values);

// The environment variable that wins over the key, or nullptr.
const char* SettingEnvironmentName(const char* key);
// True when that variable is set and not empty: the page shows "由环境变量设置".
bool EnvironmentSetsSetting(const char* key);

// Told after every change, with the key that changed.
using SettingsListener = void (*)(const char* key, void* context);
void SubscribeSettings(SettingsListener listener, void* context);
void UnsubscribeSettings(SettingsListener listener, void* context);

// The player's listens against the loopback listening server: a store, settings
// and a secret file in a temporary home, the mailbox pumped until a condition holds.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "listen_server.h"
#include "platform/testing/testing.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_commands.h"
#include "player/scrobble.h"
#include "store/secret_store.h"
#include "store/settings_file.h"
#include "store/stored_listens.h"

namespace test_listens {

constexpr DWORD Generous = 20000;

inline std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline Song ASong(int64_t id, const std::string& title, int64_t durationMs = 200000) {
  Song song;
  song.id = id;
  song.service = "127.0.0.1:4917";
  song.title = title;
  song.artists = {"Artist " + std::to_string(id)};
  song.album = "Album";
  song.durationMs = durationMs;
  return song;
}

// A home of its own: no Secret Service (no bus), the token in the 0600 file.
class ListensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-listens-XXXXXX";
    home_ = mkdtemp(pattern);
    setenv("HOME", home_.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      const std::string folder = home_ + "/" + name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("SONABRI_LISTENBRAINZ_TOKEN");
    unsetenv("SONABRI_LISTENBRAINZ_URL");
    platform_testing::Reset();
    ResetSettings();
    LoadSettings(DefaultSettingsPath());
    StartPlayer();
  }
  void TearDown() override {
    PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, Generous);
    CloseUserStore(MyMusicStore);
    ResetSettings();
    std::filesystem::remove_all(home_);
  }

  // The player starts: its store opened, the drain begun.
  void Start(const std::string& url) {
    setenv("SONABRI_LISTENBRAINZ_URL", url.c_str(), 1);
    SetSettingFlag("listenbrainz.on", true);
    CloseUserStore(MyMusicStore);
    ASSERT_TRUE(OpenUserStore(MyMusicStore, home_ + "/user.sqlite"));
    StartListens();
  }

  static bool PumpUntil(const std::function<bool()>& done, DWORD ms = Generous) {
    return platform_testing::PumpUntil(done, ms);
  }
  // Nothing in flight and nothing more to do until a timer or a new listen.
  static bool Settled() {
    return PumpUntil(
        [] { return platform_testing::WorkItemsRunning() == 0 && platform_testing::PumpMessages() == 0; });
  }

  std::string home_;
};

}  // namespace test_listens

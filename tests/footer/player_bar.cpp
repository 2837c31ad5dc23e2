/*
 * Runs the real player for the footer tests: starts it once, brings its shared state back to a
 * known point before each test, and turns panel coordinates into screen input. The input helpers
 * pump messages before they return, so a test can check the outcome at once. Tests that need a
 * working device volume open a short generated song, which is made on first use and deleted after
 * the last test.
 */
#include "player_bar.h"

#include <cstdlib>
#include <filesystem>
#include "base/display_scale.h"
#include "app/win_main.h"
#include "base/window_table.h"
#include "ui/footer/control_strip.h"
#include "player/player_commands.h"
#include "ui/footer/footer.h"
#include "ui/footer/play_settings.h"
#include "ui/shell/tooltip.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

void PlayerBarTest::SetUpTestSuite() {
  // The test library calls this for every suite built on the fixture, but the static runs start-up
  // only once and keeps its result. The audio sink must be set before StartUp.
  static const bool started = [] {
    setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
    return StartUp(nullptr);
  }();
  ASSERT_TRUE(started);
}

void PlayerBarTest::SetUp() {
  // Comes first because leaving a panel can itself change hover flags and tooltips; the lines
  // below then clear what is left.
  MoveAway();
  PlayerRecord = PlayerState{};
  RestoreVolume(0, false);
  SeekHover = 0;
  PendingTooltip = -1;
  for (int& flag : StripHover) flag = 0;
  for (int& flag : SettingsHover) flag = 0;
  SettingsHoverIndex = -1;
  TooltipHide();
  HideVolumePanel();
  PumpMessages();
  // Comes last, to drop commands sent by the repaints and resets above.
  ClearMciLog();
}

HWND PlayerBarTest::Panel(int id) { return LookupWindow(id); }

POINT PlayerBarTest::ScreenPoint(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  return point;
}

void PlayerBarTest::MoveTo(HWND window, int x, int y) {
  POINT point = ScreenPoint(window, x, y);
  MouseMove(point.x, point.y);
  PumpMessages();
}

void PlayerBarTest::ClickAt(HWND window, int x, int y) {
  POINT point = ScreenPoint(window, x, y);
  Click(point.x, point.y);
  PumpMessages();
}

void PlayerBarTest::MoveAway() {
  RECT main;
  GetWindowRect(LookupWindow(MainWindowId), &main);
  MouseMove(main.right + 40, main.bottom + 40);
  PumpMessages();
}

void PlayerBarTest::Repaint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  PumpMessages();
}

bool PlayerBarTest::TooltipVisible() { return IsWindowVisible(LookupWindow(TooltipId)); }

std::string PlayerBarTest::CommandsSent() {
  std::string all;
  for (const std::string& command : MciLog()) all += command + "\n";
  return all;
}

namespace {

std::filesystem::path MakeSong() {
  // A writable array, since mkdtemp puts the final name into it.
  char dirTemplate[] = "/tmp/sonabri-footer-XXXXXX";
  if (!mkdtemp(dirTemplate)) std::abort();
  std::filesystem::path dir = dirTemplate;
  std::string wav = (dir / "tone.wav").string(), mp3 = (dir / "tone.mp3").string();
  std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav +
                     "' synth 3 sine 440 gain -6 && "
                     "lame --quiet -b 128 '" +
                     wav + "' '" + mp3 + "'";
  if (std::system(make.c_str()) != 0) std::abort();
  return mp3;
}

class SongFolder : public ::testing::Environment {
 public:
  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing after the tests.
    std::error_code ignored;
    if (!song.empty()) std::filesystem::remove_all(song.parent_path(), ignored);
  }
  static inline std::filesystem::path song;
};
::testing::Environment* const songFolder = ::testing::AddGlobalTestEnvironment(new SongFolder);

}  // namespace

void OpenTestStream() {
  if (SongFolder::song.empty()) SongFolder::song = MakeSong();
  std::string open = "open \"" + SongFolder::song.string() + "\" type mpegvideo alias now_mp3";
  // A failure here leaves only this function; the calling test goes on. The alias must be closed
  // with CloseTestStream before it can be opened again.
  ASSERT_EQ(mciSendStringA(open.c_str(), nullptr, 0, nullptr), 0u) << open;
}

void CloseTestStream() { mciSendStringA("close now_mp3", nullptr, 0, nullptr); }

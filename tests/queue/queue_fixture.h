// The real player on the headless display with a list of playable songs, and
// what a user does to the queue: double-click a row, press the strip's
// previous and next buttons, "play all".
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player/song_opener.h"
#include "results/results_fixture.h"
#include "ui/shell/window_ids.h"

namespace test_fixture {

class QueueTest : public ResultsTest {
 protected:
  // Songs firstId .. firstId + count - 1 are listed, each a tone of `seconds`.
  static void ListSongs(int count, int64_t firstId, int seconds = 8) {
    for (int k = 0; k < count; ++k) {
      const std::string id = std::to_string(firstId + k);
      MusicApi::Get().SetDetailReply(id, "{\"songs\":[{\"name\":\"song " + id + "\"}]}");
      MusicApi::Get().SetSong(id, ToneMp3(seconds));
    }
    Search(count, firstId);
  }
  void TearDown() override { PlayerPause(); }

  static void DoubleClickRow(int n) {
    const POINT p = OnScreen(Row(n), 300, 17);
    platform_testing::DoubleClick(p.x, p.y);
    platform_testing::PumpMessages();
    WaitForTheStart();
  }
  static void WaitForTheStart() {
    EXPECT_TRUE(platform_testing::PumpUntil([] { return !SongStarting(); }, 20000))
        << "the song start did not end";
  }
  // Buttons of the control strip by index: 1 previous, 2 play/pause, 3 next.
  // Clicks a moment apart, so none is taken for the second of a double click.
  static void ClickStripButton(int index) {
    platform_testing::AdvanceTime(600);
    const POINT p = OnScreen(LookupWindow(ControlStripId), 89 + 53 * index + 15, 15);
    platform_testing::Click(p.x, p.y);
    platform_testing::PumpMessages();
  }
  static void ClickPage(int x, int y) {
    const POINT p = OnScreen(Page(), x, y);
    platform_testing::Click(p.x, p.y);
    platform_testing::PumpMessages();
  }

  // What an action started: the song ids the device was asked to open as the
  // playing song (not a next song prepared) and the trace lines written.
  struct Started {
    std::vector<int64_t> opened;
    std::string trace;
  };
  template <typename Action>
  static Started Run(Action action) {
    platform_testing::ClearMciLog();
    testing::internal::CaptureStdout();
    action();
    // The start runs on work items; what it started is known once it has played.
    WaitForTheStart();
    Started started;
    started.trace = testing::internal::GetCapturedStdout();
    const std::string marker = "/song/media/outer/url?id=";
    for (const std::string& command : platform_testing::MciLog()) {
      const size_t at = command.find(marker);
      const bool playing = command.find(" alias now_mp3") != std::string::npos;
      if (command.rfind("open ", 0) == 0 && playing && at != std::string::npos) {
        started.opened.push_back(std::stoll(command.substr(at + marker.size())));
      }
    }
    return started;
  }
};

}  // namespace test_fixture

// Space toggles play and pause wherever the keys go, except in the search box,
// which keeps its spaces. A click outside the box takes the keys from it.
#include <gtest/gtest.h>

#include "queue_fixture.h"
#include "ui/shell/header.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

namespace {

using test_fixture::QueueTest;

// A space as a keyboard gives it: the key, then its text.
void PressSpace() {
  platform_testing::ClearMciLog();
  platform_testing::PressKey(VK_SPACE);
  platform_testing::TypeText(" ");
  platform_testing::PumpMessages();
}

std::string SearchBoxText() {
  char text[256] = {};
  GetWindowTextA(GetFocus(), text, sizeof text);
  return text;
}

TEST_F(QueueTest, SpaceTogglesPlaybackOutsideTheSearchBoxOnly) {
  ListSongs(2, 1000);
  DoubleClickRow(1);
  ASSERT_EQ(PlayerRecord.playing, 1);
  PressSpace();
  EXPECT_EQ(platform_testing::MciLog(), std::vector<std::string>{"Pause now_mp3"});
  EXPECT_EQ(PlayerRecord.playing, 0);
  PressSpace();
  EXPECT_EQ(platform_testing::MciLog(), std::vector<std::string>{"play now_mp3 notify"});
  EXPECT_EQ(PlayerRecord.playing, 1);

  const POINT box = OnScreen(LookupWindow(HeaderId), 296 + 60, 12 + 16);
  platform_testing::Click(box.x, box.y);
  platform_testing::PumpMessages();
  ASSERT_EQ(GetDlgCtrlID(GetFocus()), SearchEditId);
  PressSpace();
  EXPECT_TRUE(platform_testing::MciLog().empty()) << "a space typed into the search box paused";
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_EQ(SearchBoxText(), " ") << "the search box lost its space";

  ClickPage(600, 30);
  PressSpace();
  EXPECT_EQ(platform_testing::MciLog(), std::vector<std::string>{"Pause now_mp3"})
      << "a click on the page left the keys with the search box";
  EXPECT_EQ(PlayerRecord.playing, 0);
}

}  // namespace

// The cue for work in the background: while a search is in flight the arrow
// over the player's windows is IDC_APPSTARTING; shapes other than the arrow stay.
#include <gtest/gtest.h>

#include "results_fixture.h"
#include "ui/shell/header.h"
#include "ui/results/run_search.h"
#include "ui/shell/window_ids.h"

namespace {

using test_fixture::ResultsTest;

HCURSOR Arrow() { return LoadCursorA(nullptr, IDC_ARROW); }
HCURSOR Working() { return LoadCursorA(nullptr, IDC_APPSTARTING); }

TEST_F(ResultsTest, TheArrowShowsWorkWhileASearchIsInFlight) {
  Search(3);
  MoveMouseTo(Page(), 300, 50);
  platform_testing::PumpMessages();
  ASSERT_EQ(platform_testing::CurrentCursor(), Arrow());

  test_fixture::MusicApi::Get().SetSearchReplyFor("slow", test_fixture::SongsReply(2), 400);
  RunSearch("slow");
  EXPECT_EQ(platform_testing::CurrentCursor(), Working()) << "at once, before the mouse moves";
  MoveMouseTo(Row(1), 300, 17);
  platform_testing::PumpMessages();
  EXPECT_EQ(platform_testing::CurrentCursor(), Working()) << "over a row";

  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SearchInFlight(); }, 20000));
  EXPECT_EQ(platform_testing::CurrentCursor(), Arrow()) << "once the rows are in";
}

// The search box keeps its I-beam while a search runs.
TEST_F(ResultsTest, AnIBeamStaysWhileASearchIsInFlight) {
  Search(3);
  test_fixture::MusicApi::Get().SetSearchReplyFor("slow", test_fixture::SongsReply(2), 400);
  RunSearch("slow");
  const POINT inTheBox = OnScreen(LookupWindow(HeaderId), 296 + 60, 12 + 16);
  ASSERT_EQ(GetDlgCtrlID(WindowFromPoint(inTheBox)), SearchEditId);
  platform_testing::MouseMove(inTheBox.x, inTheBox.y);
  platform_testing::PumpMessages();
  EXPECT_EQ(platform_testing::CurrentCursor(), LoadCursorA(nullptr, IDC_IBEAM));
  ASSERT_TRUE(platform_testing::PumpUntil([] { return !SearchInFlight(); }, 20000));
}

}  // namespace

// The session brings the mini player back at start: shown in place of the
// main window where it was left, or at its default place when the kept one is
// off the screen or not a place at all; and the main window comes back from
// it as the session left it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "app/session.h"
#include "app/win_main.h"
#include "mini_fixture.h"

namespace {

using namespace mini_test;

// The main window's kept place; the default mini place is at its top right.
constexpr SessionWindow MainPlace = {
    .known = true, .x = 100, .y = 120, .width = 1100, .height = 700, .dpi = 96};
constexpr POINT DefaultMiniPlace = {100 + 1100 - 340, 120};

struct Case {
  const char* name;
  const char* what;
  const char* mini;  // the session file's "mini" member
  bool maximized;
  POINT expected;
};

const Case Cases[] = {
    {"KeptPlace", "a kept place", "{\"on\":true,\"x\":300,\"y\":200}", false, {300, 200}},
    {"AtTheEdge", "a place at the screen's edge", "{\"on\":true,\"x\":1860,\"y\":-20}", false, {1860, -20}},
    {"OffTheScreen", "a place off the screen", "{\"on\":true,\"x\":50000,\"y\":200}", false,
     DefaultMiniPlace},
    {"AtTheNumbersEnd", "a place at the far end of the numbers",
     "{\"on\":true,\"x\":2147483647,\"y\":2147483647}", false, DefaultMiniPlace},
    {"AboveTheScreen", "a place above the screen", "{\"on\":true,\"x\":300,\"y\":-60}", false,
     DefaultMiniPlace},
    {"NotNumbers", "a place that is not numbers", "{\"on\":true,\"x\":\"left\",\"y\":[]}", false,
     DefaultMiniPlace},
    {"NoPlaceMaximized", "no place, the main window maximised", "{\"on\":true}", true, DefaultMiniPlace},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class MiniSessionTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (Main()) GTEST_SKIP() << "start-up already ran in this process; run each test alone (ctest does)";
    char pattern[] = "/tmp/sonabri-mini-session-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_STATE_HOME", pattern, 1);
    SessionRecord kept;
    kept.window = MainPlace;
    kept.window.maximized = GetParam().maximized;
    std::string text = SessionJson(kept);
    text.insert(text.rfind('}'), std::string(",\"mini\":") + GetParam().mini);
    ASSERT_TRUE(WriteSessionFile(SessionPath(), SessionRecord{}));
    std::ofstream(SessionPath(), std::ios::binary | std::ios::trunc) << text;
    LoadSession();
    ASSERT_TRUE(RestoredSession.mini.on) << "the file was not read: " << text;
    ASSERT_TRUE(StartUp(nullptr));
    platform_testing::PumpMessages();
  }
};

TEST_P(MiniSessionTest, StartsInTheMiniPlayerAndGoesBackToTheKeptMainWindow) {
  const Case& c = GetParam();
  ASSERT_TRUE(MiniModeOn()) << c.what;
  EXPECT_FALSE(IsWindowVisible(Main())) << c.what << ": the main window shows";
  const RECT mini = RectOf(Mini());
  EXPECT_EQ(mini.left, c.expected.x) << c.what;
  EXPECT_EQ(mini.top, c.expected.y) << c.what;

  PressCtrl('M');
  ASSERT_TRUE(IsWindowVisible(Main()));
  EXPECT_EQ(IsZoomed(Main()) != 0, c.maximized) << c.what;
  if (!c.maximized) {
    const RECT main = RectOf(Main());
    EXPECT_EQ(main.left, MainPlace.x);
    EXPECT_EQ(main.top, MainPlace.y);
    EXPECT_EQ(main.right - main.left, MainPlace.width);
    EXPECT_EQ(main.bottom - main.top, MainPlace.height);
  }

  // What is written at exit: the mini player off, at the place it stood.
  SaveSessionNow();
  const SessionRecord written = ReadSessionFile(SessionPath());
  EXPECT_EQ(written.mini, (SessionMini{.on = false, .placed = true, .x = mini.left, .y = mini.top}))
      << c.what;
  EXPECT_EQ(written.window, RestoredSession.window) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Places, MiniSessionTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

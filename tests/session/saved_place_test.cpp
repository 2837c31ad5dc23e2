// The main window's saved place as start-up gets it: scaled from the display
// scale it was kept at, at least the minimum size at the current scale, at
// most the work area, and wholly on it; files from before the scale was kept
// give their size as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "app/session.h"
#include "base/display_scale.h"
#include "platform/testing/testing.h"

namespace {

namespace fs = std::filesystem;

class SavedPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-place-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    platform_testing::SetDisplaySize(1920, 1080);
  }
  void TearDown() override {
    ScaleFactor = 1.0;
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(SavedPlaceTest, TheMainWindowComesBackScaledAndOnTheWorkArea) {
  struct Case {
    const char* what;
    SessionWindow kept;
    int dpi;    // the display's now
    RECT want;  // left, top, width, height
  } cases[] = {
      {"as kept", {true, 100, 50, 1200, 800, false, 96}, 96, {100, 50, 1200, 800}},
      {"kept at 96 dpi, back at 144", {true, 100, 50, 1022, 670, false, 96}, 144, {100, 50, 1533, 1005}},
      {"kept at 144 dpi, back at 96", {true, 100, 50, 1533, 1005, false, 144}, 96, {100, 50, 1022, 670}},
      {"an old file: the size as it is", {true, 100, 50, 1200, 800, false, 0}, 144, {100, 50, 1533, 1005}},
      {"an old file, large enough", {true, 10, 20, 1600, 1050, false, 0}, 144, {10, 20, 1600, 1050}},
      {"smaller than the minimum", {true, 100, 50, 500, 300, false, 96}, 96, {100, 50, 1022, 670}},
      {"int's largest", {true, 0, 0, INT32_MAX, INT32_MAX, false, 96}, 96, {0, 0, 1920, 1080}},
      {"int's largest at 144 dpi", {true, 5, 5, INT32_MAX, INT32_MAX, false, 1}, 144, {0, 0, 1920, 1080}},
      {"larger than the screen", {true, 10, 10, 40000, 40000, false, 96}, 96, {0, 0, 1920, 1080}},
      {"off the top left", {true, -3000, -2000, 1022, 670, false, 96}, 96, {0, 0, 1022, 670}},
      {"off the bottom right", {true, 1800, 1000, 1022, 670, false, 96}, 96, {898, 410, 1022, 670}},
      {"at int's ends", {true, INT32_MIN, INT32_MAX, 1022, 670, false, 96}, 96, {0, 410, 1022, 670}},
  };
  for (const Case& c : cases) {
    SessionRecord s;
    s.window = c.kept;
    ASSERT_TRUE(WriteSessionFile(SessionPath(), s));
    LoadSession();
    ScaleFactor = c.dpi / 96.0;
    const RECT got = SavedWindowRect(ScaleInt(1022), ScaleInt(670));
    EXPECT_EQ(got.left, c.want.left) << c.what;
    EXPECT_EQ(got.top, c.want.top) << c.what;
    EXPECT_EQ(got.right, c.want.right) << c.what << ": the width";
    EXPECT_EQ(got.bottom, c.want.bottom) << c.what << ": the height";
  }
}

TEST_F(SavedPlaceTest, NoSavedPlaceIsTheDefaultPlaceAtTheMinimumSize) {
  LoadSession();
  ScaleFactor = 1.5;
  const RECT got = SavedWindowRect(ScaleInt(1022), ScaleInt(670));
  EXPECT_EQ(got.left, CW_USEDEFAULT);
  EXPECT_EQ(got.right, 1533);
  EXPECT_EQ(got.bottom, 1005);
}

}  // namespace

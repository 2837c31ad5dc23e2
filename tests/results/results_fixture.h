// The real player started on the headless display, the loopback music API,
// and helpers to act on the result list as a user would.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "base/display_scale.h"
#include "app/win_main.h"
#include "base/window_table.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "player/music_api_fixture.h"
#include "service/search.h"
#include "ui/results/run_search.h"
#include "ui/shell/window_ids.h"

namespace test_fixture {

// A search reply of `count` songs with ids firstId, firstId + 1, ...
inline std::string SongsReply(int count, int64_t firstId = 1000, const std::string& title = "") {
  std::string songs;
  for (int k = 0; k < count; ++k) {
    if (k > 0) songs += ",";
    const std::string name = title.empty() ? Utf8(u8"歌曲") + std::to_string(k + 1) : title;
    songs += "{\"id\":" + std::to_string(firstId + k) + ",\"name\":\"" + name +
             "\",\"artists\":[{\"name\":\"" + Utf8(u8"歌手") + "\"}],\"album\":{\"name\":\"" +
             Utf8(u8"专辑") + "\"},\"duration\":" + std::to_string(215000 + 1000 * k) + "}";
  }
  return "{\"result\":{\"songs\":[" + songs + "]}}";
}

class ResultsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MusicApi::Get();  // before the first request reads the settings
    static bool started = StartUp(nullptr);
    ASSERT_TRUE(started);
    platform_testing::PumpMessages();
  }

  static void Search(int count, int64_t firstId = 1000, const std::string& keyword = "love") {
    MusicApi::Get().SetSearchReply(SongsReply(count, firstId));
    SearchAndWait(keyword);
  }
  // Enter in the search box, then the message loop until the rows are in.
  static void SearchAndWait(const std::string& keyword) {
    RunSearch(keyword);
    ASSERT_TRUE(platform_testing::PumpUntil([] { return !SearchInFlight(); }, 20000)) << keyword;
  }

  static HWND Page() { return LookupWindow(ResultsPageId); }
  static HWND Row(int number) { return SearchResults.at(number - 1).hwnd; }

  static POINT OnScreen(HWND hwnd, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(hwnd, &p);
    return p;
  }
  static void MoveMouseTo(HWND hwnd, int x, int y) {
    const POINT p = OnScreen(hwnd, x, y);
    platform_testing::MouseMove(p.x, p.y);
    platform_testing::PumpMessages();
  }
  static COLORREF Pixel(HWND hwnd, int x, int y) { return platform_testing::WindowPixel(hwnd, x, y); }
  // Parks the mouse on an empty spot of the page, so no hover look remains.
  static void ParkMouse() { MoveMouseTo(Page(), 600, 30); }
};

}  // namespace test_fixture

// An hour of use on the headless display, in simulated time: songs start,
// the progress timer repaints the player bar every second, the mouse sweeps
// the rows and the progress bar. Memory and GDI objects must stay flat.
// Not part of ./test (label "soak"); see the README for its command.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include "app/win_main.h"
#include "base/window_table.h"
#include "library/scan.h"
#include "library/service.h"
#include "player/song_opener.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "service/http.h"
#include "service/search.h"
#include "ui/results/run_search.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

namespace {

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

POINT CentreOf(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void DoubleClickRow(int index) {
  POINT p = CentreOf(SearchResults[index].hwnd);
  DoubleClick(p.x, p.y);
  PumpUntil([] { return !SongStarting(); }, 20000);
  AdvanceTime(600);  // the next click is a click of its own
}

// Rests on every row, then moves along the progress bar (tooltips come and go).
void SweepMouse() {
  for (int i = 0; i < ResultCount; ++i) {
    POINT p = CentreOf(SearchResults[i].hwnd);
    MouseMove(p.x, p.y);
    PumpMessages();
  }
  RECT strip;
  GetWindowRect(LookupWindow(ControlStripId), &strip);
  for (int x = strip.left; x < strip.right; x += 40) {
    MouseMove(x, strip.top + 38);
    AdvanceTime(200);
    PumpMessages();
  }
  MouseMove(strip.right + 300, strip.bottom + 300);
  PumpMessages();
}

}  // namespace

TEST(Soak, AnHourOfPlaybackAndRepaintsKeepsMemoryAndGdiObjectsFlat) {
  std::string error;
  auto catalog = library::ScanMusicFolder(
      SONABRI_SOURCE_DIR "/demo/music", [](const std::string&) {}, error);
  ASSERT_TRUE(catalog) << error;
  httplib::Server server;
  library::InstallRoutes(server, *catalog);
  int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  std::string host = "127.0.0.1:" + std::to_string(port);
  setenv("SONABRI_MEDIA_BASE", ("http://" + host).c_str(), 1);
  setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
  ApiBase = host;

  ASSERT_TRUE(StartUp(nullptr));
  ClearMciLog();
  RunSearch("love");
  PumpUntil([] { return !SearchInFlight(); }, 20000);
  ASSERT_GE(ResultCount, 2) << "the demo songs list too few rows for \"love\"";

  long residentAtWarmup = 0;
  int objectsAtWarmup = 0;
  for (int minute = 0; minute < 60; ++minute) {
    if (minute % 5 == 0) DoubleClickRow((minute / 5) % ResultCount);
    if (minute % 10 == 3) {
      RunSearch(minute % 20 == 3 ? "夜" : "love");
      PumpUntil([] { return !SearchInFlight(); }, 20000);
    }
    for (int second = 0; second < 60; ++second) {
      AdvanceTime(1000);
      PumpMessages();
    }
    SweepMouse();
    if (minute == 9) {
      residentAtWarmup = ResidentBytes();
      objectsAtWarmup = LiveGdiObjects();
    }
  }
  int starts = 0, ticks = 0;
  for (const std::string& command : MciLog()) {
    starts += command.rfind("open ", 0) == 0;
    ticks += command == "status now_mp3 position";
  }
  EXPECT_EQ(starts, 12) << "a song should start every five minutes";
  EXPECT_GE(ticks, 3000) << "the progress timer should tick every second";
  long growth = ResidentBytes() - residentAtWarmup;
  EXPECT_EQ(LiveGdiObjects(), objectsAtWarmup) << "GDI objects piled up over the hour";
  EXPECT_LT(growth, 8L << 20) << "memory grew by " << growth / 1024 << " KiB over 50 minutes of use";

  mciSendStringA("close now_mp3", nullptr, 0, nullptr);
  server.stop();
  serving.join();
}

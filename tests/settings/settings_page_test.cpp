// The settings page on the headless display: each control writes its key, the
// value survives a fresh read of the file, an environment-set row refuses edits,
// and the gear and Ctrl+, open the page.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include <functional>
#include <vector>

#include "../shell/shell_fixture.h"
#include "base/app_messages.h"
#include "service/http.h"
#include "store/settings_file.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/theme.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;

// Starts the shell on a settings file that does not exist yet, so a test sees defaults plus what
// it writes itself. RowOf finds a row and scrolls to it, ClickPage clicks inside it, and the
// setting is then read back.
class SettingsPageTest : public Started {
 public:
  void SetUp() override {
    path = DefaultSettingsPath();
    // A fatal failure here ends SetUp before anything is removed, and the test body does not run.
    ASSERT_FALSE(path.empty());
    // The file goes first, then the load, then the shell: a window started before the load could
    // pick up values left in memory by an earlier test.
    fs::remove(path);
    LoadSettings(path);
    Started::SetUp();
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a variable left set would keep the
    // free-space row locked in later tests.
    unsetenv("SONABRI_MIN_FREE_MB");
    fs::remove(path);
  }

  HWND OpenPage() {
    SendMessageA(main, WM_SHOW_PAGE, ::SettingsPage, 0);
    platform_testing::PumpMessages();
    HWND page = LookupWindow(SettingsPageId);
    // EXPECT, not ASSERT, because the function returns a value; a caller that needs the page must
    // check the handle itself.
    EXPECT_TRUE(page && IsWindowVisible(page)) << "the settings page did not show";
    return page;
  }

  // The row of `key` (the `nth` of them), scrolled into view with the page's own keys.
  // Without a key, the row at `top`.
  const SettingsRow& RowOf(HWND page, const char* key, RowKind kind, int nth = 0, int top = -1) {
    SettingsPageState* state = PageState(page);
    int index = -1;
    for (size_t i = 0; i < state->rows.size(); ++i) {
      const SettingsRow& row = state->rows[i];
      // With a key, rows that have none are passed over; without one, the row's top is its
      // identity, which is how a plain button row is found.
      const bool named = key ? row.key && std::string(row.key) == key : row.top == top;
      // The short circuit makes nth count down on matching rows alone: nth 1 passes the first
      // match and takes the second.
      if (named && row.kind == kind && nth-- == 0) {
        index = static_cast<int>(i);
        break;
      }
    }
    EXPECT_GE(index, 0) << "no row for " << key;
    RECT client;
    GetClientRect(page, &client);
    // The row must lie wholly inside the client area. With a client height of 500 and scrollY 0, a
    // row at 620 with height 40 ends at 660, so Down is pressed until scrollY reaches at least
    // 160. The limit of 40 presses keeps a page that does not scroll from hanging the test.
    for (int presses = 0; presses < 40; ++presses) {
      const SettingsRow& row = state->rows[index];
      if (row.top - state->scrollY >= 0 && row.top + row.height - state->scrollY <= client.bottom) break;
      SendMessageA(page, WM_KEYDOWN, row.top < state->scrollY ? VK_UP : VK_DOWN, 0);
      platform_testing::AdvanceTime(400);
    }
    // The reference points into the page's own rows, so it is good only until the page changes
    // that list.
    return state->rows[index];
  }

  // Row rectangles are in content coordinates and the mouse wants window ones: content y 620 at
  // scrollY 160 is clicked at 460. The scroll offset is read in here, after a RowOf in the
  // argument has done its scrolling.
  void ClickPage(HWND page, POINT at) { ClickAt(page, at.x, at.y - PageState(page)->scrollY); }

  std::string path;
};

POINT CentreOf(RECT r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// One control's click and its check. The check reads the settings store and not the page, so the
// same function serves after the click and again after the reload.
struct ControlCase {
  const char* what;
  void (*click)(SettingsPageTest&, HWND);
  bool (*holds)();
};

// The cases share one page and run in order, and the checks are repeated after the last click. A
// check must therefore still hold once the later cases have run.
TEST_F(SettingsPageTest, EachControlWritesItsKeyAndTheValueSurvivesARead) {
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  // The fallbacks given to the getters would fail the checks, so a key that was never written is
  // noticed: minFreeMb falls back to 100 but must read 0.
  const ControlCase cases[] = {
      {"restore the session: off",
       [](SettingsPageTest& t, HWND p) {
         t.ClickPage(p, CentreOf(CheckBoxRect(t.RowOf(p, "playback.restoreSession", RowKind::Check))));
       },
       [] { return !SettingFlag("playback.restoreSession", true); }},
      {"a double click appends",
       [](SettingsPageTest& t, HWND p) {
         t.ClickPage(p, CentreOf(ChoiceRect(t.RowOf(p, "playback.doubleClickReplaces", RowKind::Choice), 1)));
       },
       [] { return !SettingFlag("playback.doubleClickReplaces", true); }},
      {"loudness by album",
       [](SettingsPageTest& t, HWND p) {
         t.ClickPage(p, CentreOf(ChoiceRect(t.RowOf(p, "loudness.mode", RowKind::Choice), 2)));
       },
       [] { return SettingText("loudness.mode") == "album"; }},
      {"preamp at its top",
       [](SettingsPageTest& t, HWND p) {
         const RECT track = SliderTrack(t.RowOf(p, "loudness.preampDb", RowKind::Slider));
         // The right edge of a RECT is exclusive, so the last pixel of the track is one to its
         // left. The check accepts anything above 5.9 instead of one exact value.
         t.ClickPage(p, {track.right - 1, (track.top + track.bottom) / 2});
       },
       [] { return SettingNumber("loudness.preampDb", 0) > 5.9; }},
      {"equalizer on",
       [](SettingsPageTest& t, HWND p) {
         t.ClickPage(p, CentreOf(CheckBoxRect(t.RowOf(p, "equalizer.on", RowKind::Check))));
       },
       [] { return SettingFlag("equalizer.on", false); }},
      {"the rock preset and its bands",
       [](SettingsPageTest& t, HWND p) {
         t.ClickPage(p, CentreOf(ChoiceRect(t.RowOf(p, "equalizer.preset", RowKind::Choice), 2)));
         EXPECT_EQ(SettingText("equalizer.preset"), "rock");  // the next case makes it the listener's own
       },
       [] {
         // The preset's name is left out of this check because the next case changes it; bands 0
         // and 4 are not touched again.
         const std::vector<double> bands = SettingNumbers("equalizer.bandsDb");
         return bands.size() == 10 && bands[0] == 5 && bands[4] == -1;
       }},
      {"the 1 kHz band at its top makes the preset the listener's own",
       [](SettingsPageTest& t, HWND p) {
         const RECT travel = EqualizerTravel(t.RowOf(p, "equalizer.bandsDb", RowKind::Equalizer), 5);
         t.ClickPage(p, {(travel.left + travel.right) / 2, travel.top});
       },
       [] {
         const std::vector<double> bands = SettingNumbers("equalizer.bandsDb");
         // Band 0 still at the preset's 5 shows that moving one band keeps the rest of the curve.
         return SettingText("equalizer.preset") == "custom" && bands.size() == 10 && bands[5] == 12 &&
                bands[0] == 5;
       }},
      {"free-space floor at its bottom",
       [](SettingsPageTest& t, HWND p) {
         const RECT track = SliderTrack(t.RowOf(p, "download.minFreeMb", RowKind::Slider));
         t.ClickPage(p, {track.left, (track.top + track.bottom) / 2});
       },
       [] { return SettingNumber("download.minFreeMb", 100) == 0; }},
  };
  for (const ControlCase& c : cases) {
    c.click(*this, page);
    EXPECT_TRUE(c.holds()) << c.what << ": the click did not write its key";
  }
  LoadSettings(path);  // what the next start reads
  for (const ControlCase& c : cases) EXPECT_TRUE(c.holds()) << c.what << ": lost on a fresh read";
}

TEST_F(SettingsPageTest, LibraryFoldersAreRemovedAndAddedThroughTheChooser) {
  const fs::path root = fs::path(std::getenv("HOME")) / "chooser";
  // The folder b is made first, so a list in order of creation would put it on the line where the
  // test expects a.
  fs::create_directories(root / "b");
  fs::create_directories(root / "a");
  ASSERT_TRUE(SetSettingTexts("library.folders", {"/music/one", "/music/two"}));
  HWND page = OpenPage();
  // The first FolderItem row belongs to /music/one, so only /music/two may remain.
  ClickPage(page, CentreOf(RemoveLinkRect(RowOf(page, "library.folders", RowKind::FolderItem, 0))));
  EXPECT_EQ(SettingTexts("library.folders"), std::vector<std::string>{"/music/two"});

  ASSERT_TRUE(SetSettingText("download.folder", root.string()));
  ClickPage(page, CentreOf(FolderButtonRect(RowOf(page, "download.folder", RowKind::Folder))));
  HWND chooser = OpenedFolderChooser();
  ASSERT_NE(chooser, nullptr) << "选择… opened no chooser";
  EXPECT_EQ(ChooserFolder(chooser), root.string());
  // The way up, then "a", the first folder inside (sorted), then 选择此文件夹.
  const int line = ScaleInt(28), listTop = ScaleInt(76);
  ClickAt(chooser, ScaleInt(60), listTop + line + line / 2);
  EXPECT_EQ(ChooserFolder(chooser), (root / "a").string());
  RECT box;
  GetClientRect(chooser, &box);
  // Measured from the bottom right corner, so the point follows the chooser's size.
  ClickAt(chooser, box.right - ScaleInt(180), box.bottom - ScaleInt(30));
  EXPECT_EQ(SettingText("download.folder"), (root / "a").string());
  EXPECT_FALSE(IsWindow(chooser)) << "the chooser stayed open";
  LoadSettings(path);
  EXPECT_EQ(SettingText("download.folder"), (root / "a").string());
  EXPECT_EQ(SettingTexts("library.folders"), std::vector<std::string>{"/music/two"});
  fs::remove_all(root);
}

// Set by its environment variable, the floor is drawn grey with its note and a click changes nothing.
TEST_F(SettingsPageTest, AnEnvironmentSetRowIsGreyAndRefusesAClick) {
  // Runs the same click with the row free and then locked. The after value is what the getter
  // reports: 0 written by the click, or the environment's 6000.
  struct Way {
    const char* env;
    COLORREF fill;
    double after;
  } ways[] = {{nullptr, AccentRed, 0}, {"6000", RGB(190, 190, 190), 6000}};
  HWND page = OpenPage();
  for (const Way& way : ways) {
    if (way.env) setenv("SONABRI_MIN_FREE_MB", way.env, 1);
    // The first round's click leaves 0, so the value is set again each time. In the second round
    // 5000 goes in while the variable is set, and the last check of the test looks for it.
    SetSettingNumber("download.minFreeMb", 5000);  // repaints the page
    // A copy, so the row stays as read while messages are pumped below.
    const SettingsRow row = RowOf(page, "download.minFreeMb", RowKind::Slider);
    EXPECT_EQ(RowLocked(row), way.env != nullptr);
    platform_testing::PumpMessages();
    const RECT track = SliderTrack(row);
    const int y = (track.top + track.bottom) / 2 - PageState(page)->scrollY;
    // The sample lies near the left end of the track, inside the filled part for 5000 as well as
    // 6000.
    EXPECT_EQ(platform_testing::WindowPixel(page, track.left + ScaleInt(20), y), way.fill)
        << "the floor's filled track, " << (way.env ? "set by the environment" : "free");
    ClickPage(page, {track.left, (track.top + track.bottom) / 2});
    EXPECT_EQ(SettingNumber("download.minFreeMb", 100), way.after);
  }
  unsetenv("SONABRI_MIN_FREE_MB");
  // With the variable gone the stored number shows through again; a click that had been accepted
  // would have left 0.
  EXPECT_EQ(SettingNumber("download.minFreeMb", 100), 5000) << "the refused click wrote the file";
}

TEST_F(SettingsPageTest, TheGearAndCtrlCommaOpenThePage) {
  const struct {
    const char* what;
    void (*open)(HWND main, HWND group);
  } ways[] = {
      {"the gear", [](HWND, HWND group) { ClickAt(group, ScaleInt(18), ScaleInt(18)); }},
      {"Ctrl+,",
       [](HWND main, HWND) {
         SetFocus(main);
         // Ctrl stays down while the comma is pressed, and is released so that it does not affect
         // later input.
         platform_testing::KeyDown(VK_CONTROL);
         platform_testing::PressKey(VK_OEM_COMMA);
         platform_testing::KeyUp(VK_CONTROL);
         platform_testing::PumpMessages();
       }},
  };
  for (const auto& way : ways) {
    // Another page is shown first in each round, or the page opened by the gear would still be up
    // and let Ctrl+, pass without doing anything.
    SendMessageA(main, WM_SHOW_PAGE, BlogPage, 0);
    platform_testing::PumpMessages();
    way.open(main, group);
    HWND page = LookupWindow(SettingsPageId);
    EXPECT_TRUE(page && IsWindowVisible(page)) << way.what << " did not open the settings page";
    EXPECT_FALSE(IsWindowVisible(LookupWindow(NotOfferedPageId))) << way.what;
  }
}

// A stand-in for the local music service's own requests: 7 songs; a rescan
// asked for scans until the status has been asked twice more, then says 9.
class FakeLibrary {
 public:
  // The handlers are registered and the port bound before the thread starts, so port() is valid at
  // once. Waiting for is_running means that requests, and the stop in the destructor, meet a
  // running server.
  FakeLibrary() {
    server_.Get("/library/status", [this](const httplib::Request&, httplib::Response& res) { Answer(res); });
    server_.Get("/library/rescan", [this](const httplib::Request&, httplib::Response& res) {
      rescans_ = 1;
      statusLeft_ = 2;
      Answer(res);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeLibrary() {
    // The listening call returns only after the stop, so joining first would wait forever.
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  bool rescanAsked() const { return rescans_ > 0; }

 private:
  // The state is taken before the countdown. A rescan sets 2: its own reply says scanning and
  // leaves 1, the next status says scanning and leaves 0, and the one after reports 9 songs.
  void Answer(httplib::Response& res) {
    const bool scanning = statusLeft_ > 0;
    if (statusLeft_ > 0) --statusLeft_;
    const int songs = rescans_ > 0 && !scanning ? 9 : 7;
    res.set_content(std::string("{\"scanning\":") + (scanning ? "true" : "false") +
                        ",\"rescans\":1,\"songCount\":" + std::to_string(songs) + "}",
                    "application/json");
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Atomic because the server's threads write it while the test thread reads it through
  // rescanAsked.
  std::atomic<int> rescans_ = 0;
  std::atomic<int> statusLeft_ = 0;
};

// Returns a pointer into the page's rows, or null if no label matches. Look the row up again after
// an update instead of keeping the pointer.
const SettingsRow* RowLabelled(HWND page, const char* label) {
  for (const SettingsRow& row : PageState(page)->rows) {
    if (std::string(row.label) == label) return &row;
  }
  return nullptr;
}

// Waits, moving the page's clock on, until `done`.
bool WaitForPage(const std::function<bool()>& done) {
  // The page asks again by its own clock, which the test moves, but the reply comes from a real
  // thread. Each round therefore advances one status period and then pumps for a bounded while.
  for (int round = 0; round < 200 && !done(); ++round) {
    platform_testing::AdvanceTime(ServiceStatusPeriodMs);
    platform_testing::PumpUntil(done, 100);
  }
  return done();
}

// 重新扫描 asks the service, the page follows its scan and shows the new song count.
TEST_F(SettingsPageTest, RescanFollowsTheServiceToItsNewSongCount) {
  FakeLibrary library;
  // Set before the page opens, so that its first status request reaches the fake service.
  ApiBase = "127.0.0.1:" + std::to_string(library.port());
  HWND page = OpenPage();
  ASSERT_TRUE(WaitForPage([page] { return PageState(page)->service.heard; }))
      << "the page never asked the service";
  const SettingsRow* count = RowLabelled(page, "歌曲数量");
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text, "7");

  const SettingsRow* rescan = RowLabelled(page, "重新扫描");
  ASSERT_NE(rescan, nullptr);
  // The button row is found by its top, since no key is passed for it.
  ClickPage(page, CentreOf(ButtonRect(RowOf(page, nullptr, RowKind::Button, 0, rescan->top))));
  ASSERT_TRUE(WaitForPage([&] { return library.rescanAsked(); })) << "重新扫描 asked nothing";
  ASSERT_TRUE(WaitForPage([page] {
    const ServiceView& s = PageState(page)->service;
    // The count is part of the condition because the state before the rescan is also answered and
    // not scanning, with 7 songs.
    return s.answered && !s.scanning && s.songCount == 9;
  })) << "the page did not follow the scan to its end";
  EXPECT_EQ(RowLabelled(page, "歌曲数量")->text, "9");
  EXPECT_EQ(std::string(RowLabelled(page, "重新扫描")->detail), "扫描完成");
}

}  // namespace
}  // namespace shell_test

// The 听歌记录 section on the headless display, in a home of its own with no
// Secret Service: the switch writes its key, a typed token goes only to the
// 0600 secret file, "验证" asks the loopback server, an environment-set server
// row is greyed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../scrobble/listens_fixture.h"
#include "../shell/shell_fixture.h"
#include "base/app_messages.h"
#include "player/scrobble.h"
#include "store/secret_store.h"
#include "store/settings_file.h"
#include "ui/settings/settings_page.h"

namespace shell_test {
namespace {

namespace fs = std::filesystem;

// Upper limit handed to each PumpUntil wait below. A wait ends as soon as its condition holds, so
// a large value costs time only when a test is failing.
constexpr DWORD Generous = 20000;
// The two servers below are constructed with GoodToken alone, so BadToken is the one they turn
// down. The tests also type both through WM_CHAR one byte at a time, which plain ASCII keeps
// simple.
constexpr char GoodToken[] = "7d1c4f0e-good-token-5a2b";
constexpr char BadToken[] = "0000-bad-token-ffff";

// Fixture giving each test its own home and a running main window. Tests find rows through
// RowWhere and act on them with real clicks and key messages. Row rectangles are in page content
// coordinates, so scrollY has to be subtracted before they are used as window positions.
class ListensSectionTest : public Started {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-listens-page-XXXXXX";
    // mkdtemp overwrites the X's in place, which is why the pattern is a writable array and not a
    // pointer to a literal.
    home = mkdtemp(pattern);
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      fs::create_directories(home + "/" + name);
      setenv(name, (home + "/" + name).c_str(), 1);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");  // no Secret Service: the 0600 file
    unsetenv("SONABRI_LISTENBRAINZ_TOKEN");
    unsetenv("SONABRI_LISTENBRAINZ_URL");
    // Comes after the variables are set, so the path is worked out with them in force, and before
    // the base SetUp, so the program starts with this home's settings.
    LoadSettings(DefaultSettingsPath());
    Started::SetUp();
  }
  void TearDown() override {
    // Background work may still be using the store or files in the home; let it finish before the
    // store is closed and the folder removed.
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, Generous);
    unsetenv("SONABRI_LISTENBRAINZ_URL");
    CloseUserStore(MyMusicStore);
    fs::remove_all(home);
  }

  HWND OpenPage() {
    SendMessageA(main, WM_SHOW_PAGE, ::SettingsPage, 0);
    platform_testing::PumpMessages();
    HWND page = LookupWindow(SettingsPageId);
    EXPECT_TRUE(page && IsWindowVisible(page)) << "the settings page did not show";
    return page;
  }

  // The first row of the section of `kind` that `match` accepts, scrolled into view.
  template <typename Match>
  SettingsRow RowWhere(HWND page, RowKind kind, Match match) {
    SettingsPageState* state = PageState(page);
    int index = -1;
    bool inSection = false;
    // A Section row switches inSection on or off by its label, so a row of the same kind and label
    // under another heading is passed over. The loop stops at the first match.
    for (size_t i = 0; i < state->rows.size() && index < 0; ++i) {
      const SettingsRow& row = state->rows[i];
      if (row.kind == RowKind::Section) inSection = std::string(row.label) == "听歌记录";
      if (inSection && row.kind == kind && match(row)) index = static_cast<int>(i);
    }
    EXPECT_GE(index, 0) << "no such row in 听歌记录";
    // EXPECT_GE records the failure but does not return, so this keeps -1 from being used as an
    // index. Callers then go on with a default row.
    if (index < 0) return SettingsRow{};
    RECT client;
    GetClientRect(page, &client);
    // Scrolls by key until the whole row fits. With a client height of 600, a row at 900 that is
    // 40 high ends at 940, so VK_DOWN is sent until scrollY reaches at least 340. The row is
    // fetched again by index on each pass, since handling a key may change the state. The limit of
    // 60 ends the loop for a row that cannot fit.
    for (int presses = 0; presses < 60; ++presses) {
      const SettingsRow& row = state->rows[index];
      if (row.top - state->scrollY >= 0 && row.top + row.height - state->scrollY <= client.bottom) break;
      SendMessageA(page, WM_KEYDOWN, row.top < state->scrollY ? VK_UP : VK_DOWN, 0);
      platform_testing::AdvanceTime(400);
    }
    // Returns a copy, which outlives a rebuild of the rows but does not follow it. Look the row up
    // again after anything that changes the page.
    return state->rows[index];
  }
  SettingsRow Labelled(HWND page, RowKind kind, const char* label) {
    return RowWhere(page, kind, [label](const SettingsRow& r) { return std::string(r.label) == label; });
  }
  SettingsRow Pill(HWND page, RowAction action) {
    return RowWhere(page, RowKind::Button, [action](const SettingsRow& r) { return r.action == action; });
  }

  // Takes a rectangle in content coordinates and clicks its middle: top 900, bottom 940 and
  // scrollY 340 give y = 580. The row must already be in view, which RowWhere sees to.
  void Click(HWND page, RECT r) {
    ClickAt(page, (r.left + r.right) / 2, (r.top + r.bottom) / 2 - PageState(page)->scrollY);
  }

  // Clicks the token field and types `token` as the keyboard would.
  void TypeToken(HWND page, const std::string& token) {
    const SettingsRow field = RowWhere(
        page, RowKind::Info, [](const SettingsRow& r) { return r.action == RowAction::TypeListenToken; });
    // The field's row gives no rectangle of its own here, so a strip 200 wide from the label's
    // left edge is used; the click lands 100 to the right of that edge. Typing alone saves
    // nothing: the caller presses a button or sends a return.
    Click(page, {LabelLeft(), field.top, LabelLeft() + 200, field.top + field.height});
    for (char c : token) SendMessageA(page, WM_CHAR, static_cast<unsigned char>(c), 1);
  }

  std::string home;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The token in clear or in hex (either case), as a file might hold it.
bool Holds(const std::string& text, const std::string& token) {
  std::string lower, upper;
  // unsigned char keeps a byte above 0x7f from being widened to a negative int, which would print
  // as more than two digits. The '-' in a token becomes "2d" in one form and "2D" in the other.
  for (unsigned char c : token) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", c);
    lower += two;
    std::snprintf(two, sizeof two, "%02X", c);
    upper += two;
  }
  for (const std::string& form : {token, lower, upper})
    if (text.find(form) != std::string::npos) return true;
  return false;
}

TEST_F(ListensSectionTest, TheSwitchWritesItsKeyAndSurvivesARead) {
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  const bool before = SettingFlag("listenbrainz.on", ListensOn());
  // Flips the switch away from its starting value and back, so both directions are tested whatever
  // the default is.
  for (bool expected : {!before, before}) {
    Click(page, CheckBoxRect(RowWhere(page, RowKind::Check, [](const SettingsRow& r) {
            return r.key && std::string(r.key) == "listenbrainz.on";
          })));
    // The fallback is the opposite of the expected value, so a key that was not written fails the
    // check instead of passing by default.
    EXPECT_EQ(SettingFlag("listenbrainz.on", !expected), expected) << "the click did not write the key";
    LoadSettings(DefaultSettingsPath());
    EXPECT_EQ(SettingFlag("listenbrainz.on", !expected), expected) << "lost on a fresh read";
  }
}

TEST_F(ListensSectionTest, ATypedTokenGoesOnlyToTheSecretFile) {
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  SetSettingFlag("listenbrainz.on", true);  // settings.json exists and is written after the token
  TypeToken(page, GoodToken);
  const SettingsRow field = RowWhere(
      page, RowKind::Info, [](const SettingsRow& r) { return r.action == RowAction::TypeListenToken; });
  EXPECT_EQ(field.text.find(GoodToken), std::string::npos) << "the field shows the token in clear";
  // The dot takes three bytes in UTF-8, so the 24 characters of GoodToken show as 72 bytes.
  EXPECT_EQ(field.text.size(), std::string(GoodToken).size() * 3) << "one dot per typed character";
  Click(page, ButtonRect(Pill(page, RowAction::SaveListenToken)));
  ASSERT_TRUE(platform_testing::PumpUntil(
      [] { return platform_testing::WorkItemsRunning() == 0 && LookupSecret(ListenTokenSecret).has_value(); },
      Generous))
      << "the token was never stored";
  EXPECT_EQ(LookupSecret(ListenTokenSecret).value_or(""), GoodToken);
  // Changes a setting once more now that the token is stored, so the scan below also covers a
  // settings file written after that.
  SetSettingFlag("listenbrainz.on", false);

  // Both sides of the later comparison are made canonical, so a symbolic link in the temporary
  // path does not make one file look like two.
  const fs::path secrets = fs::weakly_canonical(SecretFilePath());
  ASSERT_TRUE(fs::exists(secrets));
  struct stat info {};
  ASSERT_EQ(stat(secrets.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the secret file is readable by others";
  int holders = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (!entry.is_regular_file()) continue;
    if (!Holds(Slurp(entry.path()), GoodToken)) continue;
    ++holders;
    EXPECT_EQ(fs::weakly_canonical(entry.path()), secrets) << "the token was written to " << entry.path();
  }
  // Zero would mean the token is in no file in any form Holds knows, and the loop above would then
  // have compared nothing.
  EXPECT_EQ(holders, 1);
  EXPECT_FALSE(Holds(Slurp(DefaultSettingsPath()), GoodToken));
  const SettingsRow kept = RowWhere(page, RowKind::Note, [](const SettingsRow& r) {
    return r.detail && std::string(r.detail).find(SecretPlaceText(SecretPlace::File)) != std::string::npos;
  });
  EXPECT_NE(kept.detail, nullptr) << "the page does not say the token is kept in the file";
}

struct CheckCase {
  const char* token;
  bool valid;
};

TEST_F(ListensSectionTest, CheckShowsTheUserNameOrWhyNot) {
  test_listens::ListenServer server({GoodToken});
  SetSettingText("listenbrainz.url", server.Url());
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  const CheckCase cases[] = {{GoodToken, true}, {BadToken, false}};
  for (const CheckCase& c : cases) {
    TypeToken(page, std::string(c.token));
    Click(page, ButtonRect(Pill(page, RowAction::CheckListenToken)));
    // In the second pass the first answer must have been cleared by now; otherwise this wait would
    // end at once on the old result.
    ASSERT_TRUE(platform_testing::PumpUntil([] { return LastListenTokenCheck().answered; }, Generous));
    platform_testing::PumpMessages();
    const std::string said = Pill(page, RowAction::CheckListenToken).detail;
    const ListenTokenCheck& check = LastListenTokenCheck();
    EXPECT_EQ(check.valid, c.valid) << c.token;
    if (c.valid) {
      EXPECT_EQ(said, "用户 " + check.userName);
      EXPECT_FALSE(check.userName.empty());
    } else {
      EXPECT_FALSE(check.message.empty());
      EXPECT_EQ(said, check.message) << "the page does not say why the token failed";
    }
    SendMessageA(page, WM_CHAR, 0x1b, 1);  // the next case types afresh
  }
}

TEST_F(ListensSectionTest, AnEnvironmentSetServerRowIsGreyed) {
  struct Way {
    const char* env;
    bool locked;
  } ways[] = {{nullptr, false}, {"http://127.0.0.1:9/listens", true}};
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  for (const Way& way : ways) {
    // The first pass runs without the variable and shows the file's address; the second sets it
    // and expects it to win over the same file value. The order matters, as nothing unsets it
    // before TearDown.
    if (way.env) setenv("SONABRI_LISTENBRAINZ_URL", way.env, 1);
    SetSettingText("listenbrainz.url", "http://127.0.0.1:8/from-file");  // rebuilds the rows
    const SettingsRow row = Labelled(page, RowKind::Info, "服务器地址");
    EXPECT_EQ(RowLocked(row), way.locked);
    EXPECT_EQ(row.text, way.env ? way.env : "http://127.0.0.1:8/from-file");
    platform_testing::PumpMessages();
    const RECT note = LockNoteRect(row);
    // Looks for a pixel that is not white in the first 60 columns of the note's place. An unlocked
    // row must leave that area blank, so the same scan proves both presence and absence.
    bool inked = false;
    for (int x = note.left; x < note.left + 60 && !inked; ++x) {
      for (int y = note.top; y < note.bottom && !inked; ++y)
        inked = platform_testing::WindowPixel(page, x, y - PageState(page)->scrollY) != RGB(255, 255, 255);
    }
    EXPECT_EQ(inked, way.locked) << "the note 由环境变量设置";
  }
}

// The server row asks for an address in a box: an http(s) one is kept, anything else is refused
// with a message and the key stays as it was.
TEST_F(ListensSectionTest, TheServerRowTakesATypedAddressAndRefusesOthers) {
  struct Typed {
    const char* text;
    bool kept;
  } cases[] = {{"http://127.0.0.1:9/listens", true},
               {"ftp://127.0.0.1/listens", false},
               {"http://", false},
               {"https://lb.example.org/x y", false}};
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  for (const Typed& c : cases) {
    SCOPED_TRACE(c.text);
    SetSettingText("listenbrainz.url", "");  // the box starts empty
    platform_testing::ClearMessageBoxes();
    const SettingsRow row = Labelled(page, RowKind::Info, "服务器地址");
    // The click opens the box, whose own loop then takes the typing queued behind it.
    const POINT at =
        ScreenPoint(page, ControlLeft() + 30, row.top + row.height / 2 - PageState(page)->scrollY);
    platform_testing::MouseDown(at.x, at.y);
    platform_testing::MouseUp(at.x, at.y);
    platform_testing::TypeText(c.text);
    platform_testing::PressKey(VK_RETURN);               // the box's 确定
    // A refused address brings up a second box that needs its own return. Queued for an accepted
    // address, the extra key would reach the page instead.
    if (!c.kept) platform_testing::PressKey(VK_RETURN);  // the refusal's message
    platform_testing::PumpMessages();
    // The key was emptied at the start of the case, so an unchanged key reads as "".
    EXPECT_EQ(SettingText("listenbrainz.url"), c.kept ? c.text : "");
    EXPECT_EQ(ListenServerUrl() == c.text, c.kept);
    const auto& boxes = platform_testing::MessageBoxes();
    const bool refused = std::any_of(boxes.begin(), boxes.end(), [](const auto& box) {
      return box.text.find("http:// 或 https:// 开头") != std::string::npos;
    });
    EXPECT_EQ(refused, !c.kept) << boxes.size() << " boxes";
  }
}

// A 401 while sending: the status line says "令牌无效" (once the listens' event comes), and a
// new token the page saves clears it and the listen goes through.
TEST_F(ListensSectionTest, ARefusedTokenShowsOnTheStatusLineUntilANewOne) {
  test_listens::ListenServer server({GoodToken});
  OpenMyMusic();  // as the program does after its windows
  StartListens();
  SetSettingText("listenbrainz.url", server.Url());
  SetSettingFlag("listenbrainz.on", true);
  HWND page = OpenPage();
  ASSERT_NE(page, nullptr);
  // Looks the row up anew on each call, because its text changes as listens are sent. The call may
  // also scroll the page and advance the time.
  auto statusLine = [&] {
    const SettingsRow row = RowWhere(page, RowKind::Note, [](const SettingsRow& r) {
      return r.detail && std::string(r.detail).find("已提交") == 0;
    });
    return std::string(row.detail ? row.detail : "");
  };
  struct Step {
    const char* token;
    bool refused;
  } steps[] = {{BadToken, true}, {GoodToken, false}};
  // The listen is recorded once, under the bad token. The second step adds none, so what arrives
  // then is the listen kept from the refusal.
  bool recorded = false;
  for (const Step& step : steps) {
    TypeToken(page, step.token);
    SendMessageA(page, WM_CHAR, '\r', 1);  // saves it
    // Compares the value and not just its presence, since in the second step the bad token is
    // already stored.
    ASSERT_TRUE(platform_testing::PumpUntil(
        [&] { return LookupSecret(ListenTokenSecret).value_or("") == step.token; }, Generous));
    if (!recorded) {
      const Song song = test_listens::ASong(7, "Heard");
      RecordListen(song, 1700000000);
      recorded = true;
    }
    // With the good token, a cleared refusal is not enough: the wait also needs unsent to reach 0,
    // which shows that the kept listen has gone out.
    ASSERT_TRUE(platform_testing::PumpUntil(
        [&] {
          return ReadListenStatus().tokenRefused == step.refused &&
                 (step.refused || ReadListenStatus().unsent == 0);
        },
        Generous))
        << step.token << ": " << statusLine() << " requests " << server.Count();
    platform_testing::PumpMessages();
    EXPECT_EQ(statusLine().find(ListenTokenRefusedText) != std::string::npos, step.refused) << statusLine();
  }
  // Exactly one: the refused attempt was not taken, and the retry did not deliver the listen
  // twice.
  EXPECT_EQ(server.Taken().size(), 1u) << "the listen did not arrive with the new token";
}

}  // namespace
}  // namespace shell_test

// The desktop lyrics on the headless display: the lines a position shows, 词
// turning the window on and off with its tooltip, only the text drawn and hit,
// the band's drag, text size and lock, the unlock by a right-click on 词, and
// the session's place and size checked when brought back.
#include <stdlib.h>

#include <filesystem>
#include <set>

#include "app/desk_lyrics_routing.h"
#include "app/session.h"
#include "player/player_commands.h"
#include "player/song_lyrics.h"
#include "shell/shell_fixture.h"
#include "ui/desklyrics/desk_lyrics.h"
#include "ui/desklyrics/desk_lyrics_layout.h"
#include "ui/shell/delayed_tooltip.h"
#include "ui/shell/tooltip.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

namespace {

constexpr COLORREF LineRed = RGB(236, 65, 65);
constexpr COLORREF BandGrey = RGB(52, 52, 52);
// The middle of the cell that RedInLyricsButton scans: x 301 to 330, y 0 to 29.
constexpr POINT LyricsButton{316, 15};  // 词 in the control strip at 96 DPI

// Lines start at 1000, 4000 and 9500 ms; the waits expected in the position table are counted from
// these.
std::string Lrc() { return "[00:01.00]first\n[00:04.00]second\n[00:09.50]third\n"; }

// Starts the player through the shared shell fixture and adds helpers that work the lyrics window
// as a user would: by mouse, by pixels read back and by asking which window lies under a point.
class DeskLyricsTest : public shell_test::Started {
 protected:
  void SetUp() override {
    shell_test::Started::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it must be
    // checked here before the strip is looked up.
    if (IsSkipped() || HasFatalFailure()) return;
    strip = LookupWindow(ControlStripId);
    ASSERT_NE(strip, nullptr);
  }
  // Then off the button, or its tooltip would come up later wherever the mouse is.
  void ClickLyricsButton() {
    AdvanceTime(600);  // never a double click
    shell_test::ClickAt(strip, LyricsButton.x, LyricsButton.y);
    shell_test::MoveMouseTo(strip, 5, 5);
  }
  // Button 3 is the right one. Unlike ClickLyricsButton, this leaves the mouse on the button.
  void RightClickLyricsButton() {
    POINT at = shell_test::ScreenPoint(strip, LyricsButton.x, LyricsButton.y);
    MouseMove(at.x, at.y);
    MouseDown(at.x, at.y, 3);
    MouseUp(at.x, at.y, 3);
    PumpMessages();
  }
  // The click toggles, so this opens the window only while the lyrics are off. A function that
  // returns a value cannot use ASSERT, which is why callers assert on the handle themselves.
  HWND Open() {
    ClickLyricsButton();
    HWND desk = DeskLyricsWindow();
    EXPECT_NE(desk, nullptr);
    EXPECT_TRUE(desk && IsWindowVisible(desk));
    return desk;
  }
  RECT Rect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
  }
  // A pixel of the line's red text, in client coordinates.
  POINT RedPixel(HWND desk) {
    RECT r = Rect(desk);
    // Scans rows from the top for an exact match, so the point found lies on the topmost row
    // holding pure red; smoothed or outline pixels don't count.
    for (int y = 0; y < r.bottom - r.top; ++y)
      for (int x = 0; x < r.right - r.left; ++x)
        if (WindowPixel(desk, x, y) == LineRed) return POINT{x, y};
    // ADD_FAILURE marks the test failed but does not leave the function, so a point must still be
    // returned.
    ADD_FAILURE() << "no red text";
    return POINT{0, 0};
  }
  HWND Under(HWND desk, POINT client) {
    // WindowFromPoint takes screen coordinates and respects what the window lets through, so it
    // tells who would get a click there.
    return WindowFromPoint(shell_test::ScreenPoint(desk, client.x, client.y));
  }
  // Aims at a red pixel because, before the band is up, the key around the text does not take the
  // mouse.
  void HoverText(HWND desk) {
    POINT text = RedPixel(desk);
    shell_test::MoveMouseTo(desk, text.x, text.y);
  }
  POINT ControlMiddle(HWND desk, int control) {
    RECT client;
    GetClientRect(desk, &client);
    // Laid out anew from the present width and text size, so the point stays right after a size
    // button has changed the window.
    const RECT r = LayOutDeskLyrics(client.right, DeskLyrics.textSize).controls[control];
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickControl(HWND desk, int control) {
    // Hovering first brings up the band; without it a click beside the text would fall through to
    // the window below.
    HoverText(desk);
    POINT at = ControlMiddle(desk, control);
    shell_test::ClickAt(desk, at.x, at.y);
  }

  // Red pixels of 词's cell; its text is smoothed, so near the red.
  int RedInLyricsButton() {
    int red = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 301; x < 331; ++x) {
        const COLORREF c = WindowPixel(strip, x, y);
        // LineRed (236, 65, 65) passes all three limits, while white or grey fails on green and
        // blue. The comparison adds 1 or 0 to the count.
        red += GetRValue(c) > 200 && GetGValue(c) < 150 && GetBValue(c) < 150;
      }
    return red;
  }

  HWND strip = nullptr;
};

TEST_F(DeskLyricsTest, TheLinesShownAtEachPosition) {
  // `toNext` is the wait until the next line's time, or -1 when none will come. At 400 ms the
  // first line is 600 away; at 4500 ms the third is 9500 - 4500 = 5000 away.
  struct Case {
    const char* name;
    int64_t songId;
    LyricsReply reply;
    int64_t positionMs;
    const char* line;
    const char* below;
    int64_t toNext;
  } cases[] = {
      {"no song", 0, {LyricsKind::Text, Lrc(), ""}, 5000, "Sonabri", "", 0},
      {"no lyrics", 7, {LyricsKind::None, "", ""}, 5000, "Song", "Artist", -1},
      {"instrumental", 7, {LyricsKind::Instrumental, "", ""}, 5000, "Song", "Artist", -1},
      {"plain text", 7, {LyricsKind::Text, "first\nsecond", ""}, 5000, "Song", "Artist", -1},
      {"before the first line", 7, {LyricsKind::Text, Lrc(), ""}, 400, "Song", "Artist", 600},
      {"at a line's time", 7, {LyricsKind::Text, Lrc(), ""}, 1000, "first", "second", 3000},
      {"just before the next", 7, {LyricsKind::Text, Lrc(), ""}, 3999, "first", "second", 1},
      {"the last line", 7, {LyricsKind::Text, Lrc(), ""}, 20000, "third", "", -1},
      {"with a translation",
       7,
       {LyricsKind::Text, Lrc(), "[00:04.00]zweite"},
       4500,
       "second",
       "zweite",
       5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record is shared and outlives each case, so every field a case depends on is set again,
    // and the song is in place before its lyrics arrive.
    PlayerRecord.songId = c.songId;
    PlayerRecord.title = c.songId ? "Song" : "";
    PlayerRecord.artist = c.songId ? "Artist" : "";
    ApplyLyricsReply(c.songId, c.reply);
    const DeskLines lines = DeskLinesAt(c.positionMs);
    EXPECT_EQ(lines.line, c.line);
    EXPECT_EQ(lines.below, c.below);
    // Without a song the wait is not checked; the 0 in that row is only a filler.
    if (c.songId) {
      EXPECT_EQ(MsToNextLine(c.positionMs), c.toNext);
    }
  }
}

TEST_F(DeskLyricsTest, TheLyricsButtonTogglesThemAndItsTooltipAndColourFollow) {
  shell_test::MoveMouseTo(strip, LyricsButton.x, LyricsButton.y);
  // The tooltip comes up after a delay, so the clock is moved on before it is looked for.
  AdvanceTime(500);
  PumpMessages();
  ASSERT_TRUE(TooltipVisible());
  EXPECT_TRUE(TooltipText == u"打开歌词");
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  const LONG_PTR ex = GetWindowLongPtrA(desk, GWL_EXSTYLE);
  // Comparing the masked value with the whole mask demands all three styles; a plain truth test
  // would pass with just one.
  EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
            WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  // WS_EX_TRANSPARENT would let every click through, which is wanted only when locked.
  EXPECT_FALSE(ex & WS_EX_TRANSPARENT);
  // The window sits at the bottom centre of the screen (1920 by 1080 here).
  const RECT r = Rect(desk);
  EXPECT_EQ((r.left + r.right) / 2, 960);
  // The lower edge must lie between 961 and 1080: near the bottom, yet not past it.
  EXPECT_GT(r.bottom, 1080 - 120);
  EXPECT_LE(r.bottom, 1080);
  // Leaving and coming back starts a new hover, so the tooltip is shown again with the text for
  // the new state.
  shell_test::MoveMouseTo(strip, 5, 5);
  shell_test::MoveMouseTo(strip, LyricsButton.x, LyricsButton.y);
  AdvanceTime(500);
  PumpMessages();
  EXPECT_TRUE(TooltipText == u"关闭歌词");
  // The colour is counted with the mouse away, so it reflects the lyrics being on and not a hover.
  shell_test::MoveMouseTo(strip, 5, 5);
  EXPECT_GT(RedInLyricsButton(), 10) << "词 is not red while the lyrics are on";
  ClickLyricsButton();
  EXPECT_FALSE(IsWindowVisible(desk));
  EXPECT_FALSE(DeskLyrics.on);
  shell_test::MoveMouseTo(strip, 5, 5);
  EXPECT_EQ(RedInLyricsButton(), 0) << "词 stayed red once the lyrics were off";
}

// Only the text's own colours are drawn on the key, with no blend of them, and
// the mouse goes through the key to the main window.
TEST_F(DeskLyricsTest, OnlyTheTextIsDrawnAndHit) {
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  const RECT r = Rect(desk);
  // A set keeps each colour once, so a single blended pixel anywhere would raise the count above
  // three.
  std::set<COLORREF> colours;
  for (int y = 0; y < r.bottom - r.top; ++y)
    for (int x = 0; x < r.right - r.left; ++x) colours.insert(WindowPixel(desk, x, y));
  EXPECT_EQ(colours.size(), 3u) << "key, red and outline only: \"Sonabri\" with nothing under it";
  EXPECT_TRUE(colours.count(DeskLyricsKey) && colours.count(LineRed));
  EXPECT_EQ(Under(desk, RedPixel(desk)), desk);
  // (3, 3) is in the corner, away from the text, so it shows the key here and the band in the
  // hover test.
  EXPECT_NE(Under(desk, POINT{3, 3}), desk) << "a key pixel kept the mouse";
}

TEST_F(DeskLyricsTest, HoverShowsTheBandWhichDragsTheWindow) {
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  HoverText(desk);
  EXPECT_EQ(WindowPixel(desk, 3, 3), BandGrey) << "no band while hovered";
  EXPECT_EQ(Under(desk, POINT{3, 3}), desk) << "the band lets the mouse through";
  const RECT before = Rect(desk);
  // (10, 10) is on the band, clear of the text. The press must come after the hover, while the
  // band takes the mouse.
  POINT from = shell_test::ScreenPoint(desk, 10, 10);
  MouseMove(from.x, from.y);
  MouseDown(from.x, from.y);
  // Up and to the left, since the window starts at the bottom centre and so has room to move that
  // way.
  MouseMove(from.x - 100, from.y - 300);
  MouseUp(from.x - 100, from.y - 300);
  PumpMessages();
  const RECT after = Rect(desk);
  EXPECT_EQ(after.left, before.left - 100);
  EXPECT_EQ(after.top, before.top - 300);
  // The drag must also be recorded, as `placed` with the new corner, because that is what the
  // session saves.
  EXPECT_TRUE(DeskLyrics.placed);
  EXPECT_EQ(DeskLyrics.x, after.left);
  EXPECT_EQ(DeskLyrics.y, after.top);
  // Hovering the main window takes the mouse off the band, which must then give way to the key.
  shell_test::MoveMouseTo(main, 300, 300);
  EXPECT_EQ(WindowPixel(desk, 3, 3), DeskLyricsKey) << "the band stayed after the mouse left";
}

// Closed by the desktop (its close request, Alt+F4), they are off, and 词 brings them back.
TEST_F(DeskLyricsTest, ClosedByTheDesktopTheyComeBackOnTheButton) {
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  SendMessageA(desk, WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(desk));
  EXPECT_FALSE(DeskLyrics.on);
  ClickLyricsButton();
  // Looked up again instead of reusing `desk`, so the test holds whether the window was hidden or
  // made anew.
  HWND again = DeskLyricsWindow();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(IsWindowVisible(again));
  EXPECT_TRUE(DeskLyrics.on);
}

TEST_F(DeskLyricsTest, TheTextSizeButtonsStepWithinTheirRange) {
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  const int height = Rect(desk).bottom - Rect(desk).top;
  ClickControl(desk, DeskLarger);
  EXPECT_EQ(DeskLyrics.textSize, DeskTextDefault + DeskTextStep);
  EXPECT_GT(Rect(desk).bottom - Rect(desk).top, height);
  // Twenty clicks are meant to run past the end of the range; those beyond the limit must leave
  // the size where it is.
  for (int i = 0; i < 20; ++i) {
    // Spaced out so that two clicks on the same control are not taken for a double click.
    AdvanceTime(600);
    ClickControl(desk, DeskLarger);
  }
  EXPECT_EQ(DeskLyrics.textSize, DeskTextLargest);
  for (int i = 0; i < 20; ++i) {
    AdvanceTime(600);
    ClickControl(desk, DeskSmaller);
  }
  EXPECT_EQ(DeskLyrics.textSize, DeskTextSmallest);
}

TEST_F(DeskLyricsTest, LockedEveryClickGoesThroughUntilARightClickOnTheButton) {
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  // Found while unlocked and kept in client coordinates. Locking changes neither size nor place,
  // so the same point serves for both checks below.
  const POINT text = RedPixel(desk);
  ClickControl(desk, DeskLock);
  EXPECT_TRUE(DeskLyrics.locked);
  EXPECT_TRUE(GetWindowLongPtrA(desk, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  EXPECT_EQ(WindowPixel(desk, 3, 3), DeskLyricsKey) << "the band stayed on a locked window";
  EXPECT_NE(Under(desk, text), desk) << "locked, the text kept the mouse";
  // The locked window cannot be clicked, so unlocking has to come from the control strip.
  RightClickLyricsButton();
  EXPECT_FALSE(DeskLyrics.locked);
  EXPECT_TRUE(IsWindowVisible(desk));
  EXPECT_EQ(Under(desk, text), desk) << "unlocked, the text lets the mouse through";
}

// A place off every screen goes back to the bottom centre; the size into its range.
TEST_F(DeskLyricsTest, TheSessionsPlaceAndSizeAreCheckedWhenBroughtBack) {
  // On a 1920 by 1080 screen, x = -300 still leaves part of the window in view and is kept, while
  // y = 1070 would leave only 10 rows and is given up. The INT32 extremes catch arithmetic that
  // overflows when a width or height is added to the place.
  struct Case {
    const char* name;
    SessionDeskLyrics saved;
    bool placed;
    int32_t textSize;
  } cases[] = {
      {"on the screen", {.locked = true, .placed = true, .x = 100, .y = 700, .textSize = 40}, true, 40},
      {"partly off the left", {.placed = true, .x = -300, .y = 700, .textSize = 32}, true, 32},
      {"off the right", {.placed = true, .x = 5000, .y = 700, .textSize = 32}, false, 32},
      {"below the screen", {.placed = true, .x = 100, .y = 1070, .textSize = 32}, false, 32},
      {"at the numbers' far end",
       {.placed = true, .x = INT32_MAX, .y = INT32_MAX, .textSize = 32},
       false,
       32},
      {"at the numbers' near end",
       {.placed = true, .x = INT32_MIN, .y = INT32_MIN, .textSize = 32},
       false,
       32},
      {"text too large", {.textSize = 500}, false, DeskTextLargest},
      {"text too small", {.textSize = -3}, false, DeskTextSmallest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreDeskLyrics(c.saved);
    EXPECT_EQ(DeskLyrics.placed, c.placed);
    EXPECT_EQ(DeskLyrics.textSize, c.textSize);
    EXPECT_EQ(DeskLyrics.locked, c.saved.locked);
    // Read back through the saving side, so a rejected place is not written out again as a valid
    // one.
    const SessionDeskLyrics kept = DeskLyricsForSession();
    EXPECT_EQ(kept.placed, c.placed);
    // Once a place is rejected, the saved x no longer applies, so it is compared only when kept.
    if (c.placed) {
      EXPECT_EQ(kept.x, c.saved.x);
    }
  }
  // Brought back on, the window appears at its saved place.
  RestoreDeskLyrics({.on = true, .placed = true, .x = 120, .y = 640, .textSize = 36});
  // No click on the button here: restoring with `on` set must show the window by itself.
  HWND desk = DeskLyricsWindow();
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(IsWindowVisible(desk));
  EXPECT_EQ(Rect(desk).left, 120);
  EXPECT_EQ(Rect(desk).top, 640);
}

// What the window shows and where it is go into the session file the player writes.
TEST_F(DeskLyricsTest, TheSessionFileKeepsThemOnPlacedSizedAndLocked) {
  // An array, not a pointer to a literal, because mkdtemp writes the real name over the X's.
  char folder[] = "/tmp/sonabri-desklyrics-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // Set before loading and saving, so both use the temporary folder and not the user's own
  // session.
  setenv("XDG_STATE_HOME", folder, 1);
  LoadSession();
  HWND desk = Open();
  ASSERT_NE(desk, nullptr);
  ClickControl(desk, DeskLarger);
  // Moved by the system rather than by a drag; the session must pick that up too. SWP_NOSIZE makes
  // the two zeros ignored. It follows the size click, so resizing cannot shift the place checked
  // below.
  SetWindowPos(desk, nullptr, 300, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  AdvanceTime(600);
  // Locking comes last, as no control can be clicked after it.
  ClickControl(desk, DeskLock);
  SaveSessionNow();
  // Read into a copy before the folder is removed, so the comparison needs no file and nothing is
  // left behind if it fails.
  const SessionDeskLyrics kept = ReadSessionFile(SessionPath()).deskLyrics;
  std::filesystem::remove_all(folder);
  EXPECT_EQ(kept, (SessionDeskLyrics{.on = true,
                                     .locked = true,
                                     .placed = true,
                                     .x = 300,
                                     .y = 500,
                                     .textSize = DeskTextDefault + DeskTextStep}));
}

}  // namespace

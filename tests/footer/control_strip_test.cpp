/*
 * Drives the control strip with simulated mouse input and checks the result in three places: the
 * commands logged for the MCI device, the pixels drawn, and the shared hover, tooltip and player
 * state. A typical test sets PlayerRecord, moves the mouse, clears the log and then clicks, so
 * that the first log entry belongs to the click. Time passes only through AdvanceTime and
 * PauseBetweenClicks, which makes tooltip delays and the progress timer exact. All tests use the
 * same strip window, so what one leaves behind must be undone.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "base/window_table.h"
#include "ui/footer/control_strip.h"
#include "player/player_commands.h"
#include "player/play_queue.h"
#include "player_bar.h"
#include "ui/shell/tooltip.h"
#include "player/player_record.h"
#include "ui/shell/window_ids.h"

using namespace platform_testing;

namespace {

constexpr COLORREF TrackGrey = RGB(206, 206, 206);
constexpr COLORREF FillRed = RGB(255, 52, 52);
constexpr COLORREF KnobRed = RGB(236, 65, 65);
// A row inside the progress bar at its thin and at its grown height. The bar runs from x 32 to
// 388, 356 pixels wide, and the expected values below are shares of that width.
constexpr int BarY = 38;
// Button cells are 30 wide and 53 apart, starting with the mode button at 89: 89 + 2 * 53 = 195
// for this one and 89 + 3 * 53 = 248 for the next.
constexpr POINT PlayPause{195 + 15, 15};  // centre of button 2 at 96 DPI
constexpr POINT NextButton{248 + 15, 15};

class ControlStripTest : public PlayerBarTest {
 protected:
  HWND strip = Panel(ControlStripId);

  // Writes the record directly and sends nothing to the device. The two texts are fixed and don't
  // follow the arguments, so a test must not expect them to match another length or position.
  void LoadSong(int64_t lengthMs, int64_t positionMs) {
    PlayerRecord.lengthMs = lengthMs;
    PlayerRecord.positionMs = positionMs;
    PlayerRecord.totalText = "03:20";
    PlayerRecord.elapsedText = "01:40";
    Repaint(strip);
  }
  // The strip outlives the test, so a timer still set on it could fire when a later test advances
  // the time and add commands to that test's log.
  void TearDown() override {
    KillTimer(strip, 163);
    PlayerRecord.playing = 0;
  }
};

TEST_F(ControlStripTest, ClicksOnTheBarSeekInProportion) {
  LoadSong(200000, 0);
  struct Case {
    int x;
    const char* command;
  };
  // The time is the share of the bar left of the click: (210 - 32) / 356 is one half, so 100000 of
  // 200000 ms. Clicks one pixel outside, at 31 and 389, still count and are held to the start and
  // the end.
  const Case cases[] = {
      {31, "play now_mp3 from 0 to 200000 notify"},       {32, "play now_mp3 from 0 to 200000 notify"},
      {210, "play now_mp3 from 100000 to 200000 notify"}, {388, "play now_mp3 from 200000 to 200000 notify"},
      {389, "play now_mp3 from 200000 to 200000 notify"},
  };
  for (const Case& c : cases) {
    MoveTo(strip, c.x, BarY);
    PauseBetweenClicks();
    // Cleared after the move and the pause, so that entry 0 is the seek itself.
    ClearMciLog();
    ClickAt(strip, c.x, BarY);
    // Stops the test before the log is indexed. More than two entries are allowed, because a later
    // repaint or timer may add its own.
    ASSERT_GE(MciLog().size(), 2u) << CommandsSent();
    EXPECT_EQ(MciLog()[0], c.command) << "click at x " << c.x;
    EXPECT_EQ(MciLog()[1], "status now_mp3 position");
  }
  EXPECT_EQ(PlayerRecord.playing, 1) << "a seek plays";
}

TEST_F(ControlStripTest, HoveringTheBarShowsTheTimeUnderTheCursorAndTheKnob) {
  LoadSong(200000, 100000);
  MoveTo(strip, 210, BarY);
  EXPECT_TRUE(TooltipVisible());
  EXPECT_TRUE(TooltipText == u"01:40");
  EXPECT_EQ(SeekHover, 1);
  EXPECT_EQ(WindowPixel(strip, 32 + 178 + 2, BarY), KnobRed) << "knob at the fill's end";
  EXPECT_EQ(WindowPixel(strip, 100, 35), FillRed) << "the bar grows while hovered";
  // (300 - 32) / 356 of 200 seconds is about 150.5, shown as 02:30. The tooltip gives the time
  // under the cursor, while the song's position stays at 100000.
  MoveTo(strip, 300, BarY);
  EXPECT_TRUE(TooltipText == u"02:30") << "the tooltip follows the cursor";
  // Still on the strip, which is 47 high, but below the bar: the hover must end on an ordinary
  // move, without the mouse leaving the window.
  MoveTo(strip, 300, 45);
  EXPECT_EQ(SeekHover, 0);
  EXPECT_FALSE(TooltipVisible());
  EXPECT_EQ(WindowPixel(strip, 100, 35), RGB(255, 255, 255));
}

TEST_F(ControlStripTest, FillReachesTheShareOfThePosition) {
  struct Case {
    int64_t length, position;
    int fill;
  };
  // The fill is 356 * position / length: one half gives 178, and 5400000 / 7200000 gives 267. The
  // length of 0 must draw an empty track and not divide by zero.
  const Case cases[] = {
      {200000, 100000, 178},
      {200000, 0, 0},
      {7200000, 5400000, 267},                    // two hours: no overflow
      {INT64_MAX - 1, (INT64_MAX - 1) / 2, 178},  // a width times the position passes int64
      {0, 0, 0},
  };
  // SetUp has moved the mouse away, so no knob hides the end of the fill. For 178, x 208 must be
  // red and x 210 grey. An empty fill skips the red check, since x 30 lies left of the bar.
  for (const Case& c : cases) {
    LoadSong(c.length, c.position);
    // Without an outline GDI fills up to one pixel short of the right edge.
    if (c.fill > 1) {
      EXPECT_EQ(WindowPixel(strip, 32 + c.fill - 2, BarY), FillRed) << c.position;
    }
    EXPECT_EQ(WindowPixel(strip, 32 + c.fill, BarY), TrackGrey) << c.position;
  }
}

TEST_F(ControlStripTest, BeforeAnySongOnlyTheButtonsAreDrawn) {
  // The record is fresh from SetUp and the track is not drawn at all. LoadSong(0, 0) does show a
  // grey track, so a zero length alone is not what hides the bar.
  Repaint(strip);
  EXPECT_EQ(WindowPixel(strip, 100, BarY), RGB(255, 255, 255));
  EXPECT_EQ(WindowPixel(strip, PlayPause.x, PlayPause.y + 12), RGB(245, 245, 245)) << "disc";
}

TEST_F(ControlStripTest, PlayPauseTogglesAndItsTooltipFollowsPlaying) {
  MoveTo(strip, PlayPause.x, PlayPause.y);
  EXPECT_EQ(CurrentCursor(), LoadCursorA(nullptr, IDC_HAND));
  AdvanceTime(500);
  ASSERT_TRUE(TooltipVisible());
  EXPECT_TRUE(TooltipText == u"播放");

  ClearMciLog();
  ClickAt(strip, PlayPause.x, PlayPause.y);
  EXPECT_FALSE(TooltipVisible());
  EXPECT_EQ(CommandsSent(), "play now_mp3 notify\n");
  EXPECT_EQ(PlayerRecord.playing, 1);
  EXPECT_EQ(WindowPixel(strip, PlayPause.x - 3, PlayPause.y), RGB(46, 46, 46)) << "pause bars";

  MoveTo(strip, 5, 5);  // off the button, back on: the delay is armed again
  EXPECT_EQ(CurrentCursor(), LoadCursorA(nullptr, IDC_ARROW));
  MoveTo(strip, PlayPause.x, PlayPause.y);
  AdvanceTime(500);
  EXPECT_TRUE(TooltipText == u"暂停");

  PauseBetweenClicks();
  // By now 1100 ms have passed while playing, enough for the progress timer to have asked for the
  // position. Clearing here leaves only the pause command.
  ClearMciLog();
  ClickAt(strip, PlayPause.x, PlayPause.y);
  EXPECT_EQ(CommandsSent(), "Pause now_mp3\n");
  EXPECT_EQ(PlayerRecord.playing, 0);
}

TEST_F(ControlStripTest, OtherButtonsOnlyLightUpAndShowTheirTooltip) {
  MoveTo(strip, NextButton.x, NextButton.y);
  EXPECT_EQ(WindowPixel(strip, 248 + 19, 15), RGB(240, 103, 103)) << "hover colour";
  AdvanceTime(500);
  EXPECT_TRUE(TooltipText == u"下一曲");
  ClearMciLog();
  ClickAt(strip, NextButton.x, NextButton.y);
  EXPECT_FALSE(TooltipVisible());
  EXPECT_TRUE(MciLog().empty()) << CommandsSent();
}

// Straight off the strip from a button or the bar: nothing stays lit, no tooltip stays up.
TEST_F(ControlStripTest, LeavingTheStripUnlightsEverythingAndHidesTheTooltip) {
  LoadSong(200000, 0);
  const struct {
    POINT at;
    const char* what;
  } cases[] = {
      {NextButton, "下一曲"}, {PlayPause, "play/pause"}, {{89 + 15, 15}, "mode"}, {{210, BarY}, "bar"}};
  for (const auto& c : cases) {
    MoveTo(strip, c.at.x, c.at.y);
    AdvanceTime(500);
    ASSERT_TRUE(TooltipVisible()) << c.what;
    // The mouse lands outside the main window, so the strip gets no further move over itself and
    // has to clean up on being left.
    MoveAway();
    EXPECT_FALSE(TooltipVisible()) << c.what;
    EXPECT_EQ(SeekHover, 0) << c.what;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(StripHover[i], 0) << c.what << ", button " << i;
    EXPECT_EQ(WindowPixel(strip, 248 + 19, 15), RGB(51, 51, 51)) << c.what;
    EXPECT_EQ(WindowPixel(strip, 100, 35), RGB(255, 255, 255)) << c.what << ": the bar is thin again";
    // Twice the 500 ms delay, so a tooltip still armed for the button would show up here.
    AdvanceTime(1000);
    EXPECT_FALSE(TooltipVisible()) << c.what << ": no delayed tooltip after leaving";
  }
}

// A jump from one button straight onto another: the click belongs to the one under it.
TEST_F(ControlStripTest, AClickActsOnTheButtonUnderItAfterAJump) {
  constexpr POINT Mode{89 + 15, 15};
  // A known start makes the end checkable: two clicks go from InOrder over ListLoop to SingleLoop.
  SetPlayMode(PlayMode::InOrder);
  for (int round = 0; round < 2; ++round) {
    MoveTo(strip, PlayPause.x, PlayPause.y);
    PauseBetweenClicks();
    ClearMciLog();
    // No MoveTo to the mode button comes first, so play/pause is still lit from the last move when
    // the click goes out. A strip that trusted the old hover flag would start the song.
    ClickAt(strip, Mode.x, Mode.y);
    EXPECT_TRUE(MciLog().empty()) << "the mode button paused or played: " << CommandsSent();
    EXPECT_EQ(StripHover[2], 0) << "play/pause left lit";
    EXPECT_EQ(StripHover[0], 1);
  }
  EXPECT_EQ(CurrentPlayMode(), PlayMode::SingleLoop) << "each click moved the mode on";
  EXPECT_EQ(PlayerRecord.playing, 0);
}

// The knob follows a held button, even off the strip, and the song seeks again where it is let go.
TEST_F(ControlStripTest, DraggingTheKnobSeeksOnPressAndOnRelease) {
  LoadSong(200000, 0);
  POINT press = ScreenPoint(strip, 100, BarY);
  MouseMove(press.x, press.y);
  MouseDown(press.x, press.y);
  PumpMessages();
  ASSERT_FALSE(MciLog().empty());
  // The expected time comes from SeekTimeAtX, so this test checks which x is used; the arithmetic
  // has its own test at the end.
  EXPECT_EQ(MciLog()[0], "play now_mp3 from " + std::to_string(SeekTimeAtX(100)) + " to 200000 notify");
  EXPECT_EQ(GetCapture(), strip) << "the strip keeps the mouse while the button is held";

  POINT held = ScreenPoint(strip, 300, BarY);
  MouseMove(held.x, held.y);
  PumpMessages();
  EXPECT_EQ(WindowPixel(strip, 300 + 2, BarY), KnobRed) << "the knob under the pointer";
  // The fill now reaches x 300, so the place of the press lies inside it and shows the fill's red
  // instead of the knob's.
  EXPECT_EQ(WindowPixel(strip, 100 + 2, BarY), FillRed) << "not where it was pressed";
  EXPECT_TRUE(TooltipVisible());
  EXPECT_TRUE(TooltipText == u"02:30") << "the time under the knob";

  // This y is below the main window too, so the move reaches the strip only through the mouse
  // capture. Just the x counts: the knob goes to 250.
  POINT below = ScreenPoint(strip, 250, BarY + 200);  // off the strip, the button still down
  MouseMove(below.x, below.y);
  PumpMessages();
  EXPECT_EQ(WindowPixel(strip, 250 + 2, BarY), KnobRed);
  // Drops the seek made on the press, so that entry 0 below proves a second one on release.
  ClearMciLog();
  MouseUp(below.x, below.y);
  PumpMessages();
  ASSERT_FALSE(MciLog().empty()) << "no seek on release";
  EXPECT_EQ(MciLog()[0], "play now_mp3 from " + std::to_string(SeekTimeAtX(250)) + " to 200000 notify");
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(TooltipVisible()) << "released off the strip";
  EXPECT_EQ(SeekHover, 0);
}

// Each click on the mode button moves to the next mode: its picture in the
// button's hover colour and its name in the tooltip at once, without the delay.
TEST_F(ControlStripTest, TheModeButtonCyclesTheModesShowingEachAtOnce) {
  constexpr int Left = 89;
  constexpr COLORREF Lit = RGB(240, 103, 103);
  // The entries follow the order of the clicks, starting after InOrder and coming back to it. The
  // points are relative to the button's cell; (15, 16), for example, is unlit for ListLoop and lit
  // for SingleLoop, which look alike at (8, 13).
  struct Mode {
    PlayMode mode;
    const char16_t* name;
    std::vector<POINT> lit, unlit;  // cell coordinates that tell the pictures apart
  } modes[] = {
      {PlayMode::ListLoop, u"列表循环", {{8, 13}, {21, 17}, {12, 20}}, {{14, 15}, {15, 16}}},
      {PlayMode::SingleLoop, u"单曲循环", {{8, 13}, {15, 16}}, {{14, 15}}},
      {PlayMode::Shuffle, u"随机播放", {{14, 15}, {8, 10}, {8, 20}}, {{8, 13}, {20, 15}}},
      {PlayMode::InOrder, u"顺序播放", {{14, 15}, {14, 10}, {14, 20}}, {{8, 13}, {21, 17}}},
  };
  SetPlayMode(PlayMode::InOrder);
  MoveTo(strip, Left + 15, 15);
  AdvanceTime(500);
  EXPECT_TRUE(TooltipText == u"顺序播放");
  for (const Mode& m : modes) {
    PauseBetweenClicks();
    ClickAt(strip, Left + 15, 15);
    EXPECT_EQ(CurrentPlayMode(), m.mode);
    // No time is advanced between the click and this check, so a name that waited for the usual
    // 500 ms would be missing.
    EXPECT_TRUE(TooltipVisible()) << "no name after the click";
    EXPECT_TRUE(TooltipText == m.name) << "mode " << int(m.mode);
    Repaint(strip);
    for (POINT p : m.lit) {
      EXPECT_EQ(WindowPixel(strip, Left + p.x, p.y), Lit)
          << "mode " << int(m.mode) << " at " << p.x << "," << p.y;
    }
    for (POINT p : m.unlit) {
      EXPECT_EQ(WindowPixel(strip, Left + p.x, p.y), RGB(255, 255, 255))
          << "mode " << int(m.mode) << " at " << p.x << "," << p.y;
    }
  }
  EXPECT_TRUE(MciLog().empty()) << "a mode change sends nothing to the device: " << CommandsSent();
  MoveTo(strip, 5, 5);
  EXPECT_EQ(WindowPixel(strip, Left + 14, 15), RGB(51, 51, 51)) << "the picture's own colour off the button";
}

TEST_F(ControlStripTest, ProgressTimerRefreshesTheElapsedTime) {
  LoadSong(200000, 0);
  ClickAt(strip, PlayPause.x, PlayPause.y);
  ClearMciLog();
  AdvanceTime(1000);
  EXPECT_EQ(CommandsSent(), "status now_mp3 position\n");
  AdvanceTime(1000);
  EXPECT_EQ(MciLog().size(), 2u);
  // Two seconds have passed since the first click, so this one is no double click and needs no
  // extra pause.
  ClickAt(strip, PlayPause.x, PlayPause.y);
  ClearMciLog();
  AdvanceTime(3000);
  EXPECT_TRUE(MciLog().empty()) << "paused: the timer stopped";
}

TEST_F(ControlStripTest, SeekTimeAtX) {
  PlayerRecord.lengthMs = 200000;
  // Positions off the bar are held to its ends, as a drag can go past them. In between, (121 - 32)
  // / 356 is a quarter: 50000 ms.
  EXPECT_EQ(SeekTimeAtX(-40), 0);
  EXPECT_EQ(SeekTimeAtX(121), 50000);
  EXPECT_EQ(SeekTimeAtX(1000), 200000);
}

}  // namespace

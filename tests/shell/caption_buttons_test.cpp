/*
 * Drives the window's caption buttons with simulated mouse input and checks their glyph colours,
 * hover flags, tooltips and effect on the main window. The fixture finds the button windows by
 * position in the group; RestOn then starts a hover and Wait moves the test clock past the tooltip
 * delay. Tests that need a fresh hover first move the pointer off the button, because a move
 * within it does not restart the delay. The handles are taken at setup, and the maximise button is
 * looked up again once the window has changed size.
 */
#include "shell_fixture.h"
#include "ui/shell/caption_buttons.h"
#include "ui/shell/tooltip.h"
#include "ui/shell/window_ids.h"

namespace shell_test {
namespace {

// A COLORREF holds blue, green, red from high to low byte, so the idle glyph is a pale pink (red
// FB, green and blue D9) and the lit one pure white.
constexpr COLORREF GlyphIdle = 0x00D9D9FB;
constexpr COLORREF GlyphLit = 0x00FFFFFF;

// The buttons' places in the group (96 DPI): close at 140, maximise 106, minimise 70, mini mode 35.
class CaptionButtons : public Started {
 protected:
  void SetUp() override {
    Started::SetUp();
    // A skip in the base SetUp returns only from that function, so the lookups below would
    // otherwise run without a shell.
    if (IsSkipped()) return;
    tooltip = LookupWindow(TooltipId);
    close = WindowAt(group, 140 + 18, 18);
    maximize = WindowAt(group, 106 + 10, 18);
    minimize = WindowAt(group, 70 + 10, 18);
    miniMode = WindowAt(group, 35 + 10, 18);
  }

  // Moves onto the button and lets the 10 ms hover time pass.
  void RestOn(HWND button, int x = 18, int y = 18) {
    // The first move lands one pixel to the side, so the second is a real move inside the button
    // even if the pointer was already at x, y.
    MoveMouseTo(button, x - 1, y);
    MoveMouseTo(button, x, y);
    platform_testing::AdvanceTime(20);
    platform_testing::PumpMessages();
  }
  void Wait(DWORD ms) {
    platform_testing::AdvanceTime(ms);
    platform_testing::PumpMessages();
  }
  RECT TooltipRect() {
    RECT rect = {};
    GetWindowRect(tooltip, &rect);
    return rect;
  }

  HWND tooltip = nullptr, close = nullptr, maximize = nullptr, minimize = nullptr, miniMode = nullptr;
};

TEST_F(CaptionButtons, RestingOnCloseLightsItAndShowsItsTooltipAfterHalfASecond) {
  EXPECT_EQ(platform_testing::WindowPixel(close, 16, 16), GlyphIdle) << "the cross, unlit";
  RestOn(close);
  EXPECT_EQ(CloseButtonHovered, 1);
  EXPECT_EQ(platform_testing::WindowPixel(close, 16, 16), GlyphLit) << "the cross lights up on hover";
  // RestOn has already used 20 ms, so this makes 420, still under the half second; the next 150
  // bring it to 570.
  Wait(400);
  EXPECT_FALSE(IsWindowVisible(tooltip)) << "no tooltip before the delay";
  Wait(150);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  EXPECT_EQ(TooltipText, u"关闭");
  POINT cursor = ScreenPoint(close, 18, 18);
  RECT shown = TooltipRect();
  // The tooltip hangs 11 pixels right of and 16 below the resting point.
  EXPECT_EQ(shown.left, cursor.x + 11);
  EXPECT_EQ(shown.top, cursor.y + 16);
  // The width follows the text: two characters give 29, three give 41 and four give 53 in the
  // tests below, 12 for each character and 5 over.
  EXPECT_EQ(shown.right - shown.left, 29);
  EXPECT_EQ(shown.bottom - shown.top, 18);
  EXPECT_EQ(platform_testing::CurrentCursor(), LoadCursorA(nullptr, IDC_HAND));

  MoveMouseTo(main, 600, 300);
  EXPECT_FALSE(IsWindowVisible(tooltip)) << "leaving hides the tooltip";
  EXPECT_EQ(CloseButtonHovered, 0);
  EXPECT_EQ(platform_testing::WindowPixel(close, 16, 16), GlyphIdle);
}

TEST_F(CaptionButtons, MovingWithinAButtonKeepsTheTooltipInPlace) {
  RestOn(close);
  Wait(600);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  RECT shown = TooltipRect();
  MoveMouseTo(close, 25, 25);
  // Long enough for a restarted delay to run out, so a tooltip placed anew at (25, 25) would show
  // up in the comparison.
  Wait(600);
  RECT after = TooltipRect();
  EXPECT_TRUE(EqualRect(&shown, &after)) << "a move within the button must not move or re-time the tooltip";
  EXPECT_TRUE(IsWindowVisible(tooltip));
}

TEST_F(CaptionButtons, NextButtonHidesTheTooltipAndShowsItsOwnAfterTheDelay) {
  RestOn(close);
  Wait(600);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  RestOn(minimize);
  // Only 20 ms have passed on the new button, so a visible tooltip here could only be the old one.
  EXPECT_FALSE(IsWindowVisible(tooltip)) << "leaving close hides its tooltip";
  EXPECT_EQ(CloseButtonHovered, 0);
  EXPECT_EQ(MinimizeButtonHovered, 1);
  Wait(600);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  EXPECT_EQ(TooltipText, u"最小化");
  EXPECT_EQ(TooltipRect().right - TooltipRect().left, 41);
}

TEST_F(CaptionButtons, ATimerTickAfterTheMouseLeftShowsNothing) {
  RestOn(miniMode);
  // The leave arrives, then the cursor rests elsewhere when the timer fires.
  MoveMouseTo(main, 600, 300);
  // Counted from the hover, this is well past the delay: a timer still running would have fired by
  // now.
  Wait(600);
  EXPECT_FALSE(IsWindowVisible(tooltip));
  RestOn(miniMode);
  Wait(600);
  EXPECT_TRUE(IsWindowVisible(tooltip)) << "the one-shot timer was stopped and can start again";
  EXPECT_EQ(TooltipText, u"mini模式(Ctrl+M)");
  EXPECT_EQ(TooltipRect().right - TooltipRect().left, 103);
}

TEST_F(CaptionButtons, MaximiseAndRestoreSwitchGlyphAndTooltip) {
  // (24,15) lies only on the restore glyph, (10,11) only on the maximise glyph.
  EXPECT_EQ(platform_testing::WindowPixel(maximize, 10, 11), GlyphIdle);
  RestOn(maximize);
  Wait(600);
  EXPECT_EQ(TooltipText, u"最大化");
  ClickAt(maximize, 18, 18);
  ASSERT_TRUE(IsZoomed(main));
  EXPECT_EQ(SizeOf(main).cx, 1920) << "maximised to the work area";
  // Maximising lays the header out anew, so the button is found again through its group.
  maximize = WindowAt(LookupWindow(ButtonGroupId), 106 + 10, 18);
  // The pointer has not moved since the click, but the button may have moved away from under it,
  // so the expected colour follows the hover flag.
  EXPECT_EQ(platform_testing::WindowPixel(maximize, 24, 15), MaximizeButtonHovered ? GlyphLit : GlyphIdle);
  EXPECT_NE(platform_testing::WindowPixel(maximize, 10, 11), platform_testing::WindowPixel(maximize, 24, 15));
  // Leaving first makes the next RestOn a new hover, whose tooltip must carry the restore text.
  MoveMouseTo(main, 600, 300);
  RestOn(maximize);
  Wait(600);
  EXPECT_EQ(TooltipText, u"向下还原");
  EXPECT_EQ(TooltipRect().right - TooltipRect().left, 53);

  ClickAt(maximize, 18, 18);
  EXPECT_FALSE(IsZoomed(main));
  EXPECT_EQ(SizeOf(main).cx, 1022);
  MoveMouseTo(main, 600, 300);
  EXPECT_EQ(platform_testing::WindowPixel(maximize, 10, 11), GlyphIdle) << "maximise glyph again";
  EXPECT_NE(platform_testing::WindowPixel(maximize, 24, 15), GlyphIdle);
}

TEST_F(CaptionButtons, MinimiseMinimisesTheMainWindow) {
  ClickAt(minimize, 18, 18);
  EXPECT_TRUE(IsIconic(main));
}

// The pointer goes elsewhere on the desktop while the window is down: back,
// it shows neither the old tooltip nor a lit button.
TEST_F(CaptionButtons, BackFromMinimisedNoTooltipOrLightStays) {
  RestOn(minimize);
  Wait(600);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  ASSERT_EQ(TooltipText, u"最小化");
  ClickAt(minimize, 18, 18);
  ASSERT_TRUE(IsIconic(main));
  // Minimising must clear the hover at once, without waiting for a mouse move that may never reach
  // the window.
  EXPECT_EQ(MinimizeButtonHovered, 0);
  // The pointer is moved while the window is down, so the button gets no ordinary move that would
  // tell it of the leave.
  platform_testing::MouseMove(1900, 1000);
  Wait(600);
  ShowWindow(main, SW_RESTORE);
  Wait(600);
  EXPECT_FALSE(IsWindowVisible(tooltip));
  EXPECT_EQ(MinimizeButtonHovered, 0);
  EXPECT_EQ(platform_testing::WindowPixel(minimize, 16, 18), GlyphIdle);
}

// Over the maximise button a click maximises: its tooltip does not stay where the button was.
TEST_F(CaptionButtons, MaximiseTakesItsTooltipAway) {
  RestOn(maximize);
  Wait(600);
  ASSERT_TRUE(IsWindowVisible(tooltip));
  ClickAt(maximize, 18, 18);
  ASSERT_TRUE(IsZoomed(main));
  EXPECT_FALSE(IsWindowVisible(tooltip));
  EXPECT_TRUE(platform_testing::DesktopMaximized(main)) << "the window manager is told";
}

// The main window gives its place to the mini player and keeps its own rectangle.
TEST_F(CaptionButtons, MiniModeShowsTheMiniPlayerInPlaceOfTheMainWindow) {
  RECT before;
  GetWindowRect(main, &before);
  RestOn(miniMode);
  ClickAt(miniMode, 18, 18);
  HWND mini = LookupWindow(MiniPlayerId);
  ASSERT_NE(mini, nullptr);
  EXPECT_TRUE(IsWindowVisible(mini));
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_EQ(SizeOf(mini).cx, 340);
  EXPECT_EQ(SizeOf(mini).cy, 52);
  RECT after;
  GetWindowRect(main, &after);
  // Hiding the main window must not move it, so that it can come back where it was.
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(MiniModeButtonHovered, 0) << "the button would come back lit";
  int code;
  // Hiding the main window for the mini player must not be taken as the end of the program.
  EXPECT_FALSE(QuitRequested(&code));
}

// The close button ends the loop directly: the main window is not destroyed first.
TEST_F(CaptionButtons, CloseEndsWithExitCodeZeroWithoutDestroyingTheWindow) {
  ClickAt(close, 18, 18);
  // Starts at -1 so that the 0 checked below must have come from the quit request.
  int code = -1;
  ASSERT_TRUE(QuitRequested(&code));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(IsWindow(main));
}

}  // namespace
}  // namespace shell_test

// Windows, positions, timers, the message loop, destruction, and moving and
// sizing with the mouse through DefWindowProcA.
#include <unistd.h>

#include <atomic>

#include "user_fixture.h"

namespace user_test {
namespace {

using namespace platform_testing;

// Checks window state and message delivery, from positions, visibility and timers to the message
// loop, destruction and mouse dragging. Most tests act on one shared top-level window, then
// compare its rectangle and state with the messages in the log. Timer tests move the clock with
// AdvanceTime or let GetMessageA sleep to the deadline, so tick counts and times are exact. The
// mouse tests queue input and pump, with their own handlers deciding what each point of the window
// means.
class WindowTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Register("plain");
    // Spans (100,50) to (500,350) on the screen. The hit points, offsets and expected rectangles
    // in the tests are worked out from this corner.
    top_ = TopLevel("plain", 100, 50, 400, 300);
  }
  HWND top_ = nullptr;
};

// Gives screen coordinates, for a child too, so a caller that wants the position within the parent
// has to subtract the parent's origin.
RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

TEST_F(WindowTest, SetWindowPosMovesSizesAndSendsSizeOnlyWhenTheSizeChanged) {
  HWND child = Child("plain", top_, 10, 20, 30, 40);
  // The cases build on one another. The first moves the 30 by 40 child to (50,60), giving right 80
  // and bottom 100; the second keeps that corner and resizes to 70 by 80, giving 120 and 140.
  // Values covered by SWP_NOMOVE or SWP_NOSIZE must be ignored, like the 9, 9, 11, 12 of the
  // fourth.
  struct Case {
    int x, y, cx, cy;
    UINT flags;
    RECT expected;  // in the parent's client area
    int sizes;
  } cases[] = {
      {50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {50, 60, 80, 100}, 0},
      {0, 0, 70, 80, SWP_NOMOVE | SWP_NOZORDER, {50, 60, 120, 140}, 1},
      {5, 6, 70, 80, SWP_NOZORDER, {5, 6, 75, 86}, 0},
      {9, 9, 11, 12, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {5, 6, 75, 86}, 0},
      {1, 2, 3, 4, SWP_ASYNCWINDOWPOS | SWP_NOOWNERZORDER, {1, 2, 4, 6}, 1},
  };
  for (const Case& c : cases) {
    Log().clear();
    SetWindowPos(child, nullptr, c.x, c.y, c.cx, c.cy, c.flags);
    RECT r = WindowRect(child);
    // Takes off the screen origin of top_ to get coordinates within the parent.
    OffsetRect(&r, -100, -50);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(CountOf(child, WM_SIZE), c.sizes);
    if (c.sizes) {
      const Logged* size = nullptr;
      for (const Logged& l : Log()) {
        if (l.hwnd == child && l.msg == WM_SIZE) size = &l;
      }
      // WM_SIZE packs the client width in the low word and the height in the high word.
      EXPECT_EQ(LOWORD(size->lParam), c.expected.right - c.expected.left);
      EXPECT_EQ(HIWORD(size->lParam), c.expected.bottom - c.expected.top);
    }
  }
}

TEST_F(WindowTest, HideAndShowThroughSetWindowPosAndShowWindow) {
  HWND child = Child("plain", top_, 10, 20, 30, 40);
  SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(IsWindowVisible(child));
  // (115,75) lies within the child's screen area, (110,70) to (140,110). With the child hidden,
  // the hit has to fall through to the parent.
  EXPECT_EQ(WindowFromPoint(POINT{100 + 15, 50 + 25}), top_);
  // ShowWindow returns whether the window was visible before the call, not whether the call
  // worked: FALSE when showing a hidden window, TRUE when hiding a visible one.
  EXPECT_FALSE(ShowWindow(child, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
}

TEST_F(WindowTest, MaximiseFillsTheWorkAreaAndRestoreReturns) {
  // Set before maximising, because the expected work area is this whole display.
  SetDisplaySize(1280, 720);
  ShowWindow(top_, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(top_));
  RECT r = WindowRect(top_);
  RECT work{0, 0, 1280, 720};
  EXPECT_TRUE(EqualRect(&r, &work));
  ASSERT_NE(LastOf(WM_SIZE), nullptr);
  EXPECT_EQ(LastOf(WM_SIZE)->wParam, SIZE_MAXIMIZED);
  // Restoring has to bring back the rectangle held before maximising, position as well as size.
  ShowWindow(top_, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(top_));
  r = WindowRect(top_);
  RECT before{100, 50, 500, 350};
  EXPECT_TRUE(EqualRect(&r, &before));
}

TEST_F(WindowTest, MinimiseHidesOwnedWindowsUntilRestored) {
  // With WS_POPUP the parent argument names an owner. The popup is a top-level window of its own,
  // yet it disappears and returns with top_.
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "plain", nullptr, WS_POPUP | WS_VISIBLE, 0,
                               0, 10, 10, top_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(IsWindowVisible(popup));
  // Leaves the WM_SIZE from minimising as the only one counted below, since the check comes before
  // the restore.
  Log().clear();
  ShowWindow(top_, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(top_));
  EXPECT_FALSE(IsWindowVisible(popup));
  EXPECT_EQ(CountOf(top_, WM_SIZE), 1);
  ShowWindow(top_, SW_RESTORE);
  EXPECT_FALSE(IsIconic(top_));
  EXPECT_TRUE(IsWindowVisible(popup));
  RECT r = WindowRect(top_);
  RECT before{100, 50, 500, 350};
  EXPECT_TRUE(EqualRect(&r, &before));
}

TEST_F(WindowTest, PopupHiddenWhileItsOwnerIsMinimisedStaysHiddenWhenItComesBack) {
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "plain", nullptr, WS_POPUP | WS_VISIBLE, 0,
                               0, 10, 10, top_, nullptr, nullptr, nullptr);
  ShowWindow(top_, SW_MINIMIZE);
  // The popup is already hidden through its owner when this explicit hide arrives. The two reasons
  // must be kept apart, or restoring the owner would show the popup again.
  SetWindowPos(popup, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  ShowWindow(top_, SW_RESTORE);
  EXPECT_FALSE(IsWindowVisible(popup)) << "a tooltip hidden meanwhile must not come back";
}

// The display's window manager is told, so its own keys and tiling agree.
TEST_F(WindowTest, MaximisedStateReachesTheWindowManager) {
  EXPECT_FALSE(DesktopMaximized(top_));
  ShowWindow(top_, SW_MAXIMIZE);
  EXPECT_TRUE(DesktopMaximized(top_));
  ShowWindow(top_, SW_MINIMIZE);
  // Restoring from minimised returns to the state before it, here maximised. A second restore is
  // needed to reach the normal size.
  ShowWindow(top_, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(top_));
  EXPECT_TRUE(DesktopMaximized(top_)) << "back from the task bar still maximised";
  ShowWindow(top_, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(top_));
  EXPECT_FALSE(DesktopMaximized(top_));
}

TEST_F(WindowTest, OneShotTimerKilledInItsOwnHandler) {
  constexpr UINT_PTR kTimer = 777;
  // SetTimer makes a repeating timer; killing it in its first tick is what makes it fire once.
  Handlers()[WM_TIMER] = [](HWND hwnd, UINT, WPARAM id, LPARAM) -> LRESULT {
    KillTimer(hwnd, id);
    return 0;
  };
  SetTimer(top_, kTimer, 500, nullptr);
  // One millisecond short of the 500 ms period, so the single step that follows is the one that
  // fires.
  AdvanceTime(499);
  EXPECT_EQ(CountOf(top_, WM_TIMER), 0);
  AdvanceTime(1);
  EXPECT_EQ(CountOf(top_, WM_TIMER), 1);
  AdvanceTime(5000);
  EXPECT_EQ(CountOf(top_, WM_TIMER), 1) << "the timer went on after KillTimer";
  // KillTimer reports FALSE because the handler has already removed this timer.
  EXPECT_FALSE(KillTimer(top_, kTimer));
}

TEST_F(WindowTest, PeriodicTimerTicksAtItsPeriodAndRestartsWhenSetAgain) {
  SetTimer(top_, 163, 1000, nullptr);
  AdvanceTime(3000);
  EXPECT_EQ(CountOf(top_, WM_TIMER), 3);
  // The fourth period is 600 ms old when the timer is set again. Another 600 would have completed
  // the old period but not the new one, so the count stays at 3; the last 400 complete the new
  // 1000 and give the fourth tick.
  AdvanceTime(600);
  SetTimer(top_, 163, 1000, nullptr);  // restarts the period
  AdvanceTime(600);
  EXPECT_EQ(CountOf(top_, WM_TIMER), 3);
  AdvanceTime(400);
  EXPECT_EQ(CountOf(top_, WM_TIMER), 4);
  for (const Logged& l : Log()) {
    if (l.msg == WM_TIMER) {
      EXPECT_EQ(l.wParam, 163u);
    }
  }
}

// A window made under HWND_MESSAGE takes posted messages and timers and is
// nowhere on the screen: never shown, never under the pointer, no top-level.
TEST_F(WindowTest, AMessageOnlyWindowTakesMessagesAndTimersAndIsNeverShown) {
  // Asks for WS_VISIBLE and the same rectangle as top_, so a window wrongly put on the screen
  // would show up in the visibility and hit-test checks.
  HWND mailbox = CreateWindowExA(0, "plain", "mailbox", WS_VISIBLE | WS_CHILD, 100, 50, 400, 300,
                                 HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(mailbox, nullptr);
  PumpMessages();
  EXPECT_FALSE(IsWindowVisible(mailbox));
  EXPECT_FALSE(ShowWindow(mailbox, SW_SHOW));
  EXPECT_FALSE(IsWindowVisible(mailbox));
  EXPECT_EQ(CountOf(mailbox, WM_PAINT), 0);
  EXPECT_EQ(GetParent(mailbox), nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{150, 100}), top_) << "the message-only window lies under the pointer";
  PostMessageA(mailbox, WM_USER + 7, 1, 2);
  SetTimer(mailbox, 164, 1000, nullptr);
  AdvanceTime(1000);
  PumpMessages();
  EXPECT_EQ(CountOf(mailbox, WM_USER + 7), 1);
  EXPECT_EQ(CountOf(mailbox, WM_TIMER), 1);
  EXPECT_TRUE(DestroyWindow(mailbox));
  EXPECT_FALSE(IsWindow(mailbox));
}

TEST_F(WindowTest, QuitCodeComesBackThroughGetMessage) {
  Handlers()[WM_USER] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    PostQuitMessage(20);
    return 0;
  };
  PostMessageA(top_, WM_USER, 0, 0);
  PostMessageA(top_, WM_USER + 1, 0, 0);
  MSG msg;
  int dispatched = 0;
  // GetMessageA returns 0 for WM_QUIT, which ends the loop with the exit code still in msg.wParam.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++dispatched;
  }
  EXPECT_EQ(msg.message, UINT{WM_QUIT});
  EXPECT_EQ(static_cast<int>(msg.wParam), 20);
  EXPECT_EQ(CountOf(top_, WM_USER + 1), 1) << "messages posted before the quit are still delivered";
}

TEST_F(WindowTest, IdleLoopSleepsUntilTheNextTimer) {
  SetTimer(top_, 1, 1000, nullptr);
  // Handles leftover messages first, so the timer is the one thing that can wake the GetMessageA
  // below.
  PumpMessages();
  int sleeps = LoopSleeps();
  DWORD start = Now();
  MSG msg;
  ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, UINT{WM_TIMER});
  EXPECT_EQ(LoopSleeps() - sleeps, 1) << "the loop spun instead of sleeping until the deadline";
  EXPECT_EQ(Now() - start, 1000u);
  KillTimer(top_, 1);
  // With the timer killed there is no message, deadline or worker to wait for. Returning -1
  // instead of blocking ends loops that run while the result is above 0.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1)
      << "nothing can ever wake this loop on the headless display";
}

// A worker's messages reach a loop that sleeps with no deadline, at once and
// in the order posted; a destroyed window's message is dropped on delivery.
TEST_F(WindowTest, WorkItemsPostToASleepingLoop) {
  HWND gone = TopLevel("plain", 0, 0, 10, 10);
  // Shared by two threads, hence the atomic flag. The worker holds a pointer to this object on the
  // test's stack, so it has to be finished before the test returns.
  struct Work {
    HWND target, gone;
    std::atomic<bool> release{false};
  } work{top_, gone};
  ASSERT_TRUE(QueueUserWorkItem(
      [](LPVOID context) -> DWORD {
        auto* w = static_cast<Work*>(context);
        while (!w->release) usleep(1000);
        usleep(50000);  // the loop is asleep by now
        // The wParam doubles as a sequence number from 1 to 100, so the receiving side can check
        // the order.
        for (WPARAM i = 1; i <= 100; ++i) PostMessageA(w->target, WM_USER, i, 0);
        PostMessageA(w->gone, WM_USER, 0, 0);
        return 0;
      },
      &work, WT_EXECUTELONGFUNCTION));
  // Destroyed before the worker is released, so its last post is certain to name a dead window.
  DestroyWindow(gone);
  PumpMessages();
  work.release = true;
  std::vector<WPARAM> order;
  MSG msg;
  // The size is tested first, so after the hundredth message the loop ends without another
  // GetMessageA call. While the work item runs, an empty queue must make the call sleep rather
  // than return -1.
  while (order.size() < 100 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_USER) order.push_back(msg.wParam);
    DispatchMessageA(&msg);
  }
  ASSERT_EQ(order.size(), 100u) << "the loop gave up while a work item could still post";
  for (WPARAM i = 0; i < 100; ++i) ASSERT_EQ(order[i], i + 1) << "posted messages came out of order";
  // The next GetMessageA may return -1 only once no worker can still post. With the worker
  // finished, that result shows that its last message was not delivered.
  EXPECT_TRUE(PumpUntil([] { return WorkItemsRunning() == 0; }, 5000));
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1) << "the message to a destroyed window was delivered";
}

TEST_F(WindowTest, DestroyWindowSendsDestroyToTheWindowThenItsChildren) {
  HWND child = Child("plain", top_, 0, 0, 10, 10);
  HWND grandchild = Child("plain", child, 0, 0, 5, 5);
  Log().clear();
  DestroyWindow(top_);
  std::vector<HWND> destroyed;
  for (const Logged& l : Log()) {
    if (l.msg == WM_DESTROY) destroyed.push_back(l.hwnd);
  }
  // The three windows form a single chain, so this checks the order from parent to child but not
  // the order among siblings.
  std::vector<HWND> expected{top_, child, grandchild};
  EXPECT_EQ(destroyed, expected);
  EXPECT_FALSE(IsWindow(top_));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(WindowTest, CloseDestroysAndAltF4Closes) {
  // F4 pressed while Alt is held is a system key. DefWindowProcA turns it into a close command,
  // that into WM_CLOSE, and WM_CLOSE into DestroyWindow.
  KeyDown(VK_MENU);
  KeyDown(VK_F4);
  PumpMessages();
  EXPECT_EQ(CountOf(top_, WM_CLOSE), 1);
  EXPECT_FALSE(IsWindow(top_));
}

TEST_F(WindowTest, SessionQuitClosesEachUnownedTopLevelWindowOnce) {
  HWND other = TopLevel("plain", 600, 50, 200, 100);
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "plain", nullptr, WS_POPUP | WS_VISIBLE, 0,
                               0, 10, 10, top_, nullptr, nullptr, nullptr);
  Log().clear();
  RequestQuit();
  PumpMessages();
  EXPECT_EQ(CountOf(top_, WM_CLOSE), 1);
  EXPECT_EQ(CountOf(other, WM_CLOSE), 1);
  EXPECT_EQ(CountOf(popup, WM_CLOSE), 0) << "an owned pop-up closes with its owner, not on its own";
  EXPECT_FALSE(IsWindow(top_)) << "the default procedure destroys a closed window";
}

// Exercises the mouse moving and sizing that DefWindowProcA provides. The caption child covers the
// top 40 pixels of top_, and the last 8 pixels at its right and bottom act as borders, so the
// point where the button goes down decides between a move and a resize.
class MoveSizeTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Register("caption");
    caption_ = Child("caption", top_, 0, 0, 400, 40);
    // A header as the player has one: every hit test asks its top window to move.
    Handlers()[WM_NCHITTEST] = [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
      if (hwnd == caption_) {
        // Sent from a hit test, so it also goes out while the mouse merely hovers. Without the
        // button down such a request has to leave the window where it is.
        SendMessageA(top_, WM_SYSCOMMAND, 0xF012, 0);
        return HTCLIENT;
      }
      if (hwnd == top_) {
        // The message carries signed screen coordinates, which LOWORD and HIWORD would misread
        // when negative.
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(hwnd, &p);
        // The limits are 400 - 8 and 300 - 8. They fit the starting size and do not follow a
        // resize.
        bool right = p.x >= 392;
        bool bottom = p.y >= 292;
        return right && bottom ? HTBOTTOMRIGHT : right ? HTRIGHT : bottom ? HTBOTTOM : HTCLIENT;
      }
      return DefWindowProcA(hwnd, msg, wp, lp);
    };
    Handlers()[WM_GETMINMAXINFO] = [](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
      // Fills in one field of the caller's structure and leaves the others as they were.
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{300, 200};
      return 0;
    };
  }
  HWND caption_ = nullptr;
};

TEST_F(MoveSizeTest, DragMovesTheTopLevelWindowOnlyWhileTheButtonIsDown) {
  MouseMove(200, 60);  // hovering the caption with the button up moves nothing
  MouseMove(260, 90);
  PumpMessages();
  RECT r = WindowRect(top_);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);

  MouseMove(260, 80);
  // The button goes down at (260,80) and the last move is to (360,140), a shift of (100,60). That
  // takes the corner from (100,50) to (200,110), with the size unchanged.
  MouseDown(260, 80);
  MouseMove(300, 110);
  MouseMove(360, 140);
  PumpMessages();
  r = WindowRect(top_);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 110);
  EXPECT_EQ(r.right - r.left, 400);
  MouseUp(360, 140);
  MouseMove(400, 400);
  PumpMessages();
  r = WindowRect(top_);
  EXPECT_EQ(r.left, 200) << "the window followed the mouse after the release";
  EXPECT_EQ(r.top, 110);
}

TEST_F(MoveSizeTest, BorderResizesDownToTheMinimumTrackingSize) {
  // Client point (396,296) is inside both borders, so this grabs the bottom right corner. Moving
  // by (50,30) gives 450 by 330.
  MouseDown(100 + 396, 50 + 296);
  MouseMove(100 + 396 + 50, 50 + 296 + 30);
  PumpMessages();
  RECT r = WindowRect(top_);
  EXPECT_EQ(r.right - r.left, 450);
  EXPECT_EQ(r.bottom - r.top, 330);
  EXPECT_EQ(r.left, 100);
  // Measured from the grab point, this would leave a window 4 wide and 14 high, so the 300 by 200
  // minimum takes over. The left and top edges must stay put while the opposite corner is dragged.
  MouseMove(100, 60);  // far past the minimum
  PumpMessages();
  r = WindowRect(top_);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 50);
  MouseUp(100, 60);
  PumpMessages();
  // The loop keeps the last WM_SIZE. An earlier one reported the larger width of 450.
  const Logged* size = nullptr;
  for (const Logged& l : Log()) {
    if (l.hwnd == top_ && l.msg == WM_SIZE) size = &l;
  }
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(LOWORD(size->lParam), 300);
}

TEST_F(MoveSizeTest, RightEdgeChangesOnlyTheWidth) {
  // Client point (395,100) is past 392 but above 292, so only the right border is grabbed. The
  // mouse then goes 40 across and 80 down, and the 80 must have no effect.
  MouseDown(100 + 395, 50 + 100);
  MouseMove(100 + 395 + 40, 50 + 180);
  MouseUp(100 + 395 + 40, 50 + 180);
  PumpMessages();
  RECT r = WindowRect(top_);
  EXPECT_EQ(r.right - r.left, 440);
  EXPECT_EQ(r.bottom - r.top, 300);
}

}  // namespace
}  // namespace user_test

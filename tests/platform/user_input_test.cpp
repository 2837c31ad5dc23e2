// Mouse input on the headless display: hit testing, cursor, clicks, double
// clicks, hover and leave, window regions and sibling order.
#include <algorithm>
#include <functional>

#include "user_fixture.h"

namespace user_test {
namespace {

using namespace platform_testing;

// Injects mouse input at screen positions and checks which windows hear of it, in what order and
// with what coordinates. InputTest puts up top_, a borderless window at (100, 50), and the tests
// add children to it, so a sum such as 100 + 20 + 5 reads as top_'s origin, the child's offset and
// the point inside the child. RecordingProc logs each message before a handler from Handlers or
// DefWindowProcA answers it, and the tests read that log after pumping. Tests that depend on time
// move it with AdvanceTime instead of sleeping.
class InputTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Register("plain");
    // Differs from "plain" only in CS_DBLCLKS, without which a window gets a second WM_LBUTTONDOWN
    // instead of a double click.
    Register("dbl", CS_DBLCLKS);
    top_ = TopLevel("plain", 100, 50, 400, 300);
  }
  HWND top_ = nullptr;
};

TEST_F(InputTest, ClickIsHitTestThenCursorThenButtonInClientCoordinates) {
  HWND child = Child("plain", top_, 20, 30, 100, 50);
  PumpMessages();
  // Creating and showing the windows has already logged messages, which would upset the order and
  // the last entry checked below.
  Log().clear();
  MouseDown(100 + 20 + 5, 50 + 30 + 7);
  PumpMessages();
  std::vector<UINT> expected{WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN};
  EXPECT_EQ(MessagesOf(child, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN}), expected);
  EXPECT_EQ(CountOf(top_, WM_LBUTTONDOWN), 0) << "the click went to the parent as well";
  // The press must be the last message logged for any window. Its point is relative to the child:
  // 125 - 120 = 5 and 87 - 80 = 7.
  const Logged& down = Log().back();
  EXPECT_EQ(down.msg, UINT{WM_LBUTTONDOWN});
  EXPECT_EQ(GET_X_LPARAM(down.lParam), 5);
  EXPECT_EQ(GET_Y_LPARAM(down.lParam), 7);
  EXPECT_EQ(down.wParam & MK_LBUTTON, MK_LBUTTON);
  for (const Logged& l : Log()) {
    // WM_SETCURSOR carries the window under the pointer in wParam, and the hit-test code and the
    // mouse message that caused it in the two halves of lParam.
    if (l.hwnd == child && l.msg == WM_SETCURSOR) {
      EXPECT_EQ(reinterpret_cast<HWND>(l.wParam), child);
      EXPECT_EQ(LOWORD(l.lParam), HTCLIENT);
      EXPECT_EQ(HIWORD(l.lParam), WM_LBUTTONDOWN);
    }
  }
  EXPECT_EQ(CurrentCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

// Each ancestor hears of a press on a child before the child gets it, in its
// own client coordinates, up to a child that asked not to tell.
TEST_F(InputTest, ButtonPressOnAChildIsToldToItsAncestors) {
  HWND middle = Child("plain", top_, 20, 30, 200, 150);
  HWND inner = Child("plain", middle, 10, 5, 100, 50);
  HWND quiet = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "plain", "", WS_CHILD | WS_VISIBLE, 120, 60, 50, 50,
                               middle, nullptr, nullptr, nullptr);
  PumpMessages();
  Log().clear();
  Click(100 + 20 + 10 + 4, 50 + 30 + 5 + 6);
  PumpMessages();
  std::vector<std::pair<HWND, UINT>> seen;
  for (const Logged& l : Log()) {
    if (l.msg != WM_PARENTNOTIFY && l.msg != WM_LBUTTONDOWN) continue;
    seen.emplace_back(l.hwnd, l.msg);
    if (l.msg != WM_PARENTNOTIFY) continue;
    EXPECT_EQ(LOWORD(l.wParam), WM_LBUTTONDOWN);
    // The click is at (134, 91) on the screen. The client area of middle starts at (120, 80),
    // which gives (14, 11); that of top_ starts at (100, 50), which gives (34, 41).
    const POINT expected = l.hwnd == middle ? POINT{14, 11} : POINT{34, 41};
    EXPECT_EQ(GET_X_LPARAM(l.lParam), expected.x);
    EXPECT_EQ(GET_Y_LPARAM(l.lParam), expected.y);
  }
  const std::vector<std::pair<HWND, UINT>> expected = {
      {middle, WM_PARENTNOTIFY}, {top_, WM_PARENTNOTIFY}, {inner, WM_LBUTTONDOWN}};
  EXPECT_EQ(seen, expected);

  Log().clear();
  // This lands 5 pixels inside quiet. Its style stops the notice at the first step, so top_ hears
  // nothing either, although middle has no such style.
  Click(100 + 20 + 120 + 5, 50 + 30 + 60 + 5);
  PumpMessages();
  EXPECT_EQ(CountOf(middle, WM_PARENTNOTIFY) + CountOf(top_, WM_PARENTNOTIFY), 0);
  EXPECT_EQ(CountOf(quiet, WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, TransparentHitTestPassesThePointToTheWindowBeneath) {
  HWND under = Child("plain", top_, 10, 10, 100, 100);
  // Created later over the same rectangle, so it is above and is asked first.
  HWND over = Child("plain", top_, 10, 10, 100, 100);
  Handlers()[WM_NCHITTEST] = [over](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    // The handler serves every recording window and replaces the default answer, so the others
    // must be passed on to DefWindowProcA by hand.
    return hwnd == over ? HTTRANSPARENT : DefWindowProcA(hwnd, msg, wp, lp);
  };
  Click(150, 100);
  PumpMessages();
  EXPECT_EQ(CountOf(over, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(CountOf(under, WM_LBUTTONDOWN), 1);
}

// The wheel goes to the window under the pointer with its delta and the
// screen point; one that leaves it to DefWindowProc hands it to its parent.
TEST_F(InputTest, WheelGoesToTheWindowUnderThePointerThenUp) {
  HWND child = Child("plain", top_, 20, 30, 100, 50);
  HWND other = Child("plain", top_, 200, 30, 100, 50);
  PumpMessages();
  Log().clear();
  Wheel(100 + 20 + 5, 50 + 30 + 7, -2 * WHEEL_DELTA);
  PumpMessages();
  ASSERT_EQ(CountOf(child, WM_MOUSEWHEEL), 1);
  EXPECT_EQ(CountOf(top_, WM_MOUSEWHEEL), 1) << "not handed up";
  EXPECT_EQ(CountOf(other, WM_MOUSEWHEEL), 0);
  // Picks the child's own entry, because the parent's copy is in the log too. The count asserted
  // above guarantees that there is one to dereference.
  const Logged& wheel = *std::find_if(
      Log().begin(), Log().end(), [&](const Logged& l) { return l.hwnd == child && l.msg == WM_MOUSEWHEEL; });
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel.wParam), -2 * WHEEL_DELTA);
  // Still the screen point; in the child's client coordinates, as a button message has them, it
  // would be (5, 7).
  EXPECT_EQ(GET_X_LPARAM(wheel.lParam), 125);
  EXPECT_EQ(GET_Y_LPARAM(wheel.lParam), 87);
}

TEST_F(InputTest, DoubleClickOnlyForClassesThatAskForIt) {
  struct Case {
    const char* cls;
    int secondDx;
    DWORD pause;
    int expectedDoubleClicks;
  } cases[] = {
      {"dbl", 0, 0, 1},   {"dbl", 2, 499, 1},  // inside the 4x4 box and the 500 ms
      {"dbl", 3, 0, 0},                        // outside the box
      {"dbl", 0, 501, 0},                      // too slow
      {"plain", 0, 0, 0},                      // no CS_DBLCLKS
  };
  for (const Case& c : cases) {
    HWND w = Child(c.cls, top_, 0, 0, 200, 200);
    PumpMessages();
    Log().clear();
    Click(200, 150);
    PumpMessages();
    AdvanceTime(c.pause);
    Click(200 + c.secondDx, 150);
    PumpMessages();
    EXPECT_EQ(CountOf(w, WM_LBUTTONDBLCLK), c.expectedDoubleClicks)
        << c.cls << " dx " << c.secondDx << " after " << c.pause;
    // A double click takes the place of the second WM_LBUTTONDOWN, so a pair that counts as one
    // leaves 2 - 1 = 1 press, and any other pair leaves 2.
    EXPECT_EQ(CountOf(w, WM_LBUTTONDOWN), 2 - c.expectedDoubleClicks);
    DestroyWindow(w);
    // Longer than the 500 ms limit, so the next case's first click cannot pair with this case's
    // last one.
    AdvanceTime(1000);
  }
}

TEST_F(InputTest, ThirdClickStartsANewPair) {
  HWND w = Child("dbl", top_, 0, 0, 200, 200);
  DoubleClick(150, 100);
  // The sequence is down, double click, down. If the third click paired with the second, there
  // would be two double clicks and one press.
  Click(150, 100);
  PumpMessages();
  EXPECT_EQ(CountOf(w, WM_LBUTTONDBLCLK), 1);
  EXPECT_EQ(CountOf(w, WM_LBUTTONDOWN), 2);
}

TEST_F(InputTest, HoverAfterRestingAndLeaveWhenTheMouseGoes) {
  HWND a = Child("plain", top_, 0, 0, 100, 100);
  HWND b = Child("plain", top_, 100, 0, 100, 100);
  // Tracking is requested again on each move only. A hover request is used up when it fires, while
  // the leave request stays until the pointer goes.
  Handlers()[WM_MOUSEMOVE] = [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, hwnd, 10};
    TrackMouseEvent(&tme);
    return 0;
  };
  MouseMove(150, 100);
  PumpMessages();
  // The counts are read straight after AdvanceTime with no pump between, so the test relies on it
  // to deliver what falls due: nothing at 9 ms, the hover at 10.
  AdvanceTime(9);
  EXPECT_EQ(CountOf(a, WM_MOUSEHOVER), 0) << "hover came before the hover time";
  AdvanceTime(1);
  EXPECT_EQ(CountOf(a, WM_MOUSEHOVER), 1);
  AdvanceTime(100);
  EXPECT_EQ(CountOf(a, WM_MOUSEHOVER), 1) << "hover repeats without new tracking";
  EXPECT_EQ(CountOf(a, WM_MOUSELEAVE), 0);

  MouseMove(250, 100);  // onto b
  PumpMessages();
  EXPECT_EQ(CountOf(a, WM_MOUSELEAVE), 1);
  // Only a's leave and b's move are collected, so their relative order shows whatever else was
  // logged between them.
  std::vector<UINT> order;
  for (const Logged& l : Log()) {
    if ((l.hwnd == a && l.msg == WM_MOUSELEAVE) || (l.hwnd == b && l.msg == WM_MOUSEMOVE))
      order.push_back(l.msg);
  }
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], WM_MOUSELEAVE) << "leave should come before the next window's move";
  MouseMove(600, 100);  // off every window
  PumpMessages();
  EXPECT_EQ(CountOf(b, WM_MOUSELEAVE), 1);
}

// The pointer stays, the windows change: the tracked window no longer under
// it is told it left, as when the pointer moves.
TEST_F(InputTest, AWindowHiddenCoveredOrMinimisedUnderThePointerIsToldItLeft) {
  struct Case {
    const char* name;
    // A std::function because the last case captures the fixture to reach top_.
    std::function<void(HWND tracked, HWND cover)> change;
  };
  const Case cases[] = {
      {"hidden", [](HWND tracked, HWND) { ShowWindow(tracked, SW_HIDE); }},
      {"covered", [](HWND, HWND cover) { ShowWindow(cover, SW_SHOWNA); }},
      {"minimised", [this](HWND, HWND) { ShowWindow(top_, SW_MINIMIZE); }},
  };
  Handlers()[WM_MOUSEMOVE] = [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&tme);
    return 0;
  };
  for (const Case& c : cases) {
    // A case may leave top_ minimised, which would keep the new children from being hit.
    ShowWindow(top_, SW_RESTORE);
    HWND tracked = Child("plain", top_, 0, 0, 100, 100);
    HWND cover = Child("plain", top_, 0, 0, 200, 200, WS_CHILD);  // later, so above once shown
    MouseMove(150, 100);
    PumpMessages();
    // The log is not cleared between cases, so this shows that the new window starts at zero and
    // that the leave counted below comes from the change.
    ASSERT_EQ(CountOf(tracked, WM_MOUSELEAVE), 0) << c.name;
    c.change(tracked, cover);
    PumpMessages();
    EXPECT_EQ(CountOf(tracked, WM_MOUSELEAVE), 1) << c.name;
    DestroyWindow(tracked);
    DestroyWindow(cover);
    // Outside top_, so that the next case's move enters its new window afresh and makes it ask for
    // tracking.
    MouseMove(600, 400);
    PumpMessages();
  }
}

TEST_F(InputTest, MovingRestartsTheHoverTime) {
  HWND a = Child("plain", top_, 0, 0, 200, 200);
  Handlers()[WM_MOUSEMOVE] = [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER, hwnd, HOVER_DEFAULT};
    TrackMouseEvent(&tme);
    return 0;
  };
  MouseMove(150, 100);
  AdvanceTime(300);
  MouseMove(160, 100);
  // 600 ms after the first move but only 300 after the second, which restarted the 400 ms wait;
  // the next 100 complete it.
  AdvanceTime(300);
  EXPECT_EQ(CountOf(a, WM_MOUSEHOVER), 0);
  AdvanceTime(100);
  EXPECT_EQ(CountOf(a, WM_MOUSEHOVER), 1) << "HOVER_DEFAULT is 400 ms after the last move";
}

TEST_F(InputTest, RegionLimitsHitTesting) {
  HWND shaped = Child("plain", top_, 0, 0, 100, 100);
  // The system owns the region once it is set, so the test must not delete it. The corners have a
  // radius of 30: point (1, 1) is about 41 from the arc's centre at (30, 30) and so is cut off.
  SetWindowRgn(shaped, CreateRoundRectRgn(0, 0, 100, 100, 60, 60), TRUE);
  POINT corner{100 + 1, 50 + 1};
  POINT middle{100 + 50, 50 + 50};
  EXPECT_EQ(WindowFromPoint(corner), top_) << "the cut-off corner belongs to the parent";
  EXPECT_EQ(WindowFromPoint(middle), shaped);
  Click(corner.x, corner.y);
  PumpMessages();
  EXPECT_EQ(CountOf(shaped, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(CountOf(top_, WM_LBUTTONDOWN), 1);
}

TEST_F(InputTest, LaterSiblingIsAboveAndHandsBackWhenMoved) {
  HWND first = Child("plain", top_, 0, 0, 100, 100);
  HWND second = Child("plain", top_, 50, 50, 100, 100);
  // The point is (75, 75) in top_, inside the 50-pixel square where the two children overlap.
  EXPECT_EQ(WindowFromPoint(POINT{100 + 75, 50 + 75}), second);
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 75, 50 + 75}), first);
  SetWindowPos(first, second, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{100 + 75, 50 + 75}), second) << "insert-after puts the window below it";
}

TEST_F(InputTest, CaptureKeepsTheMouseUntilReleased) {
  HWND a = Child("plain", top_, 0, 0, 100, 100);
  Handlers()[WM_LBUTTONDOWN] = [](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    SetCapture(hwnd);
    return 0;
  };
  Handlers()[WM_LBUTTONUP] = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    ReleaseCapture();
    return 0;
  };
  MouseDown(150, 100);
  MouseMove(450, 300);
  PumpMessages();
  ASSERT_EQ(GetCapture(), a);
  const Logged* move = LastOf(WM_MOUSEMOVE);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->hwnd, a);
  // 450 - 100 = 350: the point is relative to the capturing window even though that is only 100
  // wide.
  EXPECT_EQ(GET_X_LPARAM(move->lParam), 350);
  MouseUp(450, 300);
  MouseMove(460, 300);
  PumpMessages();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(LastOf(WM_MOUSEMOVE)->hwnd, top_);
}

TEST_F(InputTest, ResizeBorderCodesSetResizeCursors) {
  Handlers()[WM_NCHITTEST] = [this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (hwnd != top_) return DefWindowProcA(hwnd, msg, wp, lp);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    // WM_NCHITTEST brings a screen point, while the limits below are client ones: the last 8
    // pixels of a 400 by 300 window.
    ScreenToClient(hwnd, &p);
    bool right = p.x >= 392;
    bool bottom = p.y >= 292;
    // The corner is tested first; otherwise (395, 295) would count as the right edge and get the
    // wrong cursor.
    return right && bottom ? HTBOTTOMRIGHT : right ? HTRIGHT : bottom ? HTBOTTOM : HTCLIENT;
  };
  struct Case {
    int x, y;
    LPCSTR cursor;
  } cases[] = {{100 + 395, 50 + 100, IDC_SIZEWE},
               {100 + 100, 50 + 295, IDC_SIZENS},
               {100 + 395, 50 + 295, IDC_SIZENWSE},
               {100 + 100, 50 + 100, IDC_ARROW}};
  for (const Case& c : cases) {
    MouseMove(c.x, c.y);
    // The cursor changes while WM_SETCURSOR is handled, where DefWindowProcA picks the shape from
    // the hit code, so it is read only after this.
    PumpMessages();
    EXPECT_EQ(CurrentCursor(), LoadCursorA(nullptr, c.cursor)) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace user_test

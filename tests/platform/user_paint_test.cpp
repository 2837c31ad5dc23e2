// Painting: update regions, erasing with the class brush, paint order,
// clipping by children, siblings and window regions, and the screen DC.
#include "user_fixture.h"

namespace user_test {
namespace {

using namespace platform_testing;

// Creates, invalidates, shows, hides and resizes windows, then judges the result by the pixels
// read back with WindowPixel and by the messages in the log. Update regions build up until
// PumpMessages runs the loop or UpdateWindow paints one window at once. Tests that compare paint
// order therefore pump first to settle the creation paints, clear the log, act, and pump again
// before checking. Overlapping windows mostly get different class colours, so a pixel tells which
// of them drew there last.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class PaintTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // The class name doubles as the background colour. The classes must exist before a test
    // creates a window by one of these names, so they are registered here.
    Register("white", 0, kWhite);
    Register("red", 0, kRed);
    Register("green", 0, kGreen);
    Register("blue", 0, kBlue);
  }

  // Lists the receivers of WM_PAINT in log order, once per paint, so one vector comparison catches
  // a wrong order, an extra paint and a missing one. It does not clear the log: callers do that
  // after the creation paints.
  std::vector<HWND> PaintOrder() {
    std::vector<HWND> order;
    for (const Logged& l : Log()) {
      if (l.msg == WM_PAINT) order.push_back(l.hwnd);
    }
    return order;
  }
};

TEST_F(PaintTest, VisibleWindowIsPaintedByTheLoopNotDuringCreation) {
  HWND top =
      CreateWindowExA(0, "red", "t", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Creation only marks the visible window as needing paint. WM_PAINT is produced by the message
  // loop, which has not run yet.
  EXPECT_EQ(CountOf(top, WM_PAINT), 0);
  PumpMessages();
  std::vector<UINT> expected{WM_PAINT, WM_ERASEBKGND};  // erased from inside BeginPaint
  EXPECT_EQ(MessagesOf(top, {WM_ERASEBKGND, WM_PAINT}), expected);
  EXPECT_EQ(WindowPixel(top, 25, 25), kRed);
  // BeginPaint emptied the update region, so this second pump has nothing left to paint.
  PumpMessages();
  EXPECT_EQ(CountOf(top, WM_PAINT), 1) << "a painted window was painted again";
}

TEST_F(PaintTest, InvalidatingAParentWithoutClipChildrenRepaintsItsChildrenAfterIt) {
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND page = Child("red", top, 0, 0, 200, 200);
  HWND row = Child("green", page, 10, 10, 50, 20);
  HWND elsewhere = Child("blue", page, 100, 100, 50, 20);
  PumpMessages();
  Log().clear();
  // The part overlaps row, at (10,10) to (60,30), but not elsewhere, which starts at (100,100).
  // The erase of page runs over the pixels of row, so row has to follow it.
  RECT part{0, 0, 80, 80};
  InvalidateRect(page, &part, TRUE);
  PumpMessages();
  std::vector<HWND> expected{page, row};
  EXPECT_EQ(PaintOrder(), expected) << "only the overlapping child is repainted, after its parent";
  EXPECT_EQ(CountOf(elsewhere, WM_PAINT), 0);
  EXPECT_EQ(WindowPixel(row, 5, 5), kGreen);
  EXPECT_EQ(CountOf(row, WM_ERASEBKGND), 1) << "the erase request reaches the child";
}

TEST_F(PaintTest, ChildPaintedBeforeItsParentIsPaintedAgainAfterIt) {
  // The header builder updates the search frame at once; the header paints later.
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND header = Child("red", top, 0, 0, 200, 60);
  HWND frame = Child("green", header, 50, 10, 80, 30);
  // Paints frame ahead of header, whose own update is still pending. When the loop reaches header,
  // the red erase runs over frame, which must then be painted a second time to end up green.
  UpdateWindow(frame);
  EXPECT_EQ(WindowPixel(frame, 40, 15), kGreen);
  PumpMessages();
  EXPECT_EQ(WindowPixel(frame, 40, 15), kGreen) << "the header's paint wiped out its child";
  EXPECT_EQ(WindowPixel(header, 10, 10), kRed);
}

TEST_F(PaintTest, NewWindowStartsInItsClassColour) {
  // The zeroed struct leaves hbrBackground null, so the default erase has no brush to fill with.
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "nobrush";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  // top clips its children, so painting it while blank exists leaves that area alone, and blank
  // fills nothing itself. The blue expected below has to be on the surface from before blank was
  // made.
  HWND top = TopLevel("blue", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND blank = Child("nobrush", top, 10, 10, 50, 20);  // erases and paints nothing
  PumpMessages();
  EXPECT_EQ(WindowPixel(blank, 5, 5), kBlue);
}

TEST_F(PaintTest, ClipChildrenKeepsTheParentOffItsChildren) {
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child("green", top, 10, 10, 50, 50);
  PumpMessages();
  Log().clear();
  // Invalidates the whole client area, child's part included. The clip keeps the white erase off
  // (10,10) to (60,60), so child needs no repaint and top stands alone in the paint order.
  InvalidateRect(top, nullptr, TRUE);
  PumpMessages();
  std::vector<HWND> expected{top};
  EXPECT_EQ(PaintOrder(), expected);
  EXPECT_EQ(WindowPixel(child, 5, 5), kGreen) << "the parent's erase covered its child";
  EXPECT_EQ(WindowPixel(top, 100, 100), kWhite);
}

TEST_F(PaintTest, LaterSiblingsLieAboveAndClipSiblingsProtectsThem) {
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  // The two siblings overlap from (50,50) to (100,100). The probe at (75,75) lies in both, the one
  // at (25,25) in lower alone.
  HWND lower = Child("red", top, 0, 0, 100, 100);
  HWND upper = Child("blue", top, 50, 50, 100, 100);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 75, 75), kBlue);

  // Repainted alone, a window without WS_CLIPSIBLINGS draws over the one above, as in Win32.
  InvalidateRect(lower, nullptr, TRUE);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 75, 75), kRed);

  // Setting GWL_STYLE replaces the whole style, so WS_CHILD and WS_VISIBLE are repeated beside the
  // added bit.
  SetWindowLongPtrA(lower, GWL_STYLE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  // Puts blue back at (75,75) first. Otherwise the red of the previous step would still be there
  // and the last repaint of lower could not show whether it was clipped.
  InvalidateRect(upper, nullptr, TRUE);
  PumpMessages();
  InvalidateRect(lower, nullptr, TRUE);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 75, 75), kBlue);
  EXPECT_EQ(WindowPixel(top, 25, 25), kRed);
}

TEST_F(PaintTest, WindowRegionClipsDrawing) {
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND pill = Child("red", top, 0, 0, 160, 34);
  // The region ends at x 120 in a window 160 wide: (140,17) is inside the window but outside the
  // region, (0,0) is in the cut corner and (60,17) is well inside. After a successful call the
  // system owns the region, so the test does not delete it.
  SetWindowRgn(pill, CreateRoundRectRgn(0, 0, 120, 34, 30, 26), TRUE);
  UpdateWindow(pill);
  EXPECT_EQ(WindowPixel(pill, 60, 17), kRed);
  EXPECT_EQ(WindowPixel(pill, 0, 0), kWhite) << "the rounded corner was drawn";
  EXPECT_EQ(WindowPixel(pill, 140, 17), kWhite) << "drawing went past the region";
}

TEST_F(PaintTest, HidingAChildRepaintsWhatItCovered) {
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND panel = Child("blue", top, 20, 20, 40, 40);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 30, 30), kBlue);
  // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored. Since top clips its children, white can
  // reach (30,30) only once panel is hidden and the uncovered area is invalidated.
  SetWindowPos(panel, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 30, 30), kWhite);
  ShowWindow(panel, SW_SHOWNA);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 30, 30), kBlue);
}

TEST_F(PaintTest, NoEraseWhenNotAsked) {
  HWND top = TopLevel("red", 0, 0, 50, 50);
  Log().clear();
  // FALSE leaves the erase request unset, so BeginPaint sends no WM_ERASEBKGND although WM_PAINT
  // still arrives.
  InvalidateRect(top, nullptr, FALSE);
  PumpMessages();
  EXPECT_EQ(CountOf(top, WM_PAINT), 1);
  EXPECT_EQ(CountOf(top, WM_ERASEBKGND), 0);
}

TEST_F(PaintTest, PaintStructCoversTheUpdateAndFillRectUsesClientCoordinates) {
  HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND child = Child("white", top, 50, 60, 100, 100);
  PumpMessages();
  RECT seen{};
  // Installed after the first pump, when both windows are already white, so any blue seen later
  // comes from this handler.
  Handlers()[WM_PAINT] = [&seen](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    seen = ps.rcPaint;
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // Asks for the whole 100 by 100 client area; the DC from BeginPaint cuts that down to the
    // update region. So (15,15) turns blue, while (25,15), past the part's right edge at 20, stays
    // white.
    RECT all{0, 0, 100, 100};
    FillRect(hdc, &all, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  };
  RECT part{10, 10, 20, 30};
  InvalidateRect(child, &part, FALSE);
  PumpMessages();
  EXPECT_TRUE(EqualRect(&seen, &part));
  EXPECT_EQ(WindowPixel(child, 15, 15), kBlue);
  EXPECT_EQ(WindowPixel(child, 25, 15), kWhite) << "the paint drew outside its update region";
  // The same pixel read through the parent: child sits at (50,60), so its (15,15) is (65,75) in
  // top.
  EXPECT_EQ(WindowPixel(top, 50 + 15, 60 + 15), kBlue);
}

// Nothing is painted while a window is hidden, so showing it paints all of it,
// its children too when it clips them (a main window back from the mini player).
TEST_F(PaintTest, ShowingAWindowPaintsItsChildrenWhetherItClipsThemOrNot) {
  // Both rounds must give the same pixels by different routes. Without the clip the children can
  // follow from the parent's repaint; with it, showing the window has to mark them as well.
  for (DWORD clip : {DWORD{0}, DWORD{WS_CLIPCHILDREN}}) {
    SCOPED_TRACE(clip ? "WS_CLIPCHILDREN" : "no WS_CLIPCHILDREN");
    HWND top = TopLevel("white", 0, 0, 200, 200, WS_POPUP | clip);
    HWND child = Child("red", top, 10, 10, 50, 50);
    HWND grandchild = Child("blue", child, 5, 5, 20, 20);
    PumpMessages();
    InvalidateRect(child, nullptr, TRUE);  // lost: the window is hidden
    ShowWindow(top, SW_SHOW);
    PumpMessages();
    EXPECT_EQ(WindowPixel(child, 40, 40), kRed) << "the child was left unpainted when its parent was shown";
    EXPECT_EQ(WindowPixel(grandchild, 10, 10), kBlue);
    DestroyWindow(top);
  }
}

// Minimised, the surface shrinks to the icon's size; restored, every child is painted again.
TEST_F(PaintTest, RestoredFromMinimisedEveryChildIsPaintedAgain) {
  HWND top = TopLevel("white", 0, 0, 300, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  // The probe at (140,40) in this child is (150,140) in top, far from the corner an icon-sized
  // surface would keep, so leftover pixels cannot pass for a repaint. The probe at (150,50) in top
  // lies above the child.
  HWND child = Child("red", top, 10, 100, 280, 80);
  PumpMessages();
  ShowWindow(top, SW_MINIMIZE);
  PumpMessages();
  ShowWindow(top, SW_RESTORE);
  PumpMessages();
  EXPECT_EQ(WindowPixel(child, 140, 40), kRed) << "restored, the child shows what the minimised surface kept";
  EXPECT_EQ(WindowPixel(top, 150, 50), kWhite);
}

// Grown, the new pixels start in the class colour (white without one), as a new
// window does, never black where no paint reaches.
TEST_F(PaintTest, GrowingAWindowStartsItsNewPixelsInItsClassColour) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // With this procedure and no class brush nothing fills the window, so the pixels checked show
  // how the surface itself was started.
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "unbrushed";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND top = TopLevel("unbrushed", 0, 0, 100, 100);
  // Growing from 100 by 100 to 220 by 160 adds 120 columns on the right and 60 rows below.
  // (180,50) falls in the first strip, (50,130) in the second and (50,50) in the old area.
  SetWindowPos(top, nullptr, 0, 0, 220, 160, SWP_NOMOVE | SWP_NOZORDER);
  PumpMessages();
  EXPECT_EQ(WindowPixel(top, 50, 50), kWhite);
  EXPECT_EQ(WindowPixel(top, 180, 50), kWhite) << "the grown strip to the right";
  EXPECT_EQ(WindowPixel(top, 50, 130), kWhite) << "the grown strip below";
}

TEST_F(PaintTest, ScreenDcAnswersTheDisplayDpi) {
  for (int dpi : {96, 120, 144}) {
    SetDisplayDpi(dpi);
    // Fetched anew after each change, so the answer has to follow the current setting.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), dpi);
    ReleaseDC(nullptr, screen);
  }
}

TEST_F(PaintTest, ThousandPaintsLeaveNoDeviceContextBehind) {
  HWND top = TopLevel("red", 0, 0, 50, 50);
  // Taken once the window exists, so the difference counts only what the loop leaves. Each round
  // uses both kinds of DC: BeginPaint's through the pump, then GetDC's.
  int before = LiveGdiObjects();
  for (int i = 0; i < 1000; ++i) {
    InvalidateRect(top, nullptr, TRUE);
    PumpMessages();
    HDC hdc = GetDC(top);
    ReleaseDC(top, hdc);
  }
  EXPECT_EQ(LiveGdiObjects(), before);
}

}  // namespace
}  // namespace user_test

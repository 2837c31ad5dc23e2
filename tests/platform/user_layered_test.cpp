// Layered and top-most windows on the headless display: the mouse goes through
// pixels of the colour key and through a whole WS_EX_TRANSPARENT window to the
// window beneath, and HWND_TOPMOST keeps a window above the others.
#include "user_fixture.h"

namespace user_test {
namespace {

using namespace platform_testing;

// Checks which window owns a screen point when layered, transparent or top-most windows overlap,
// by WindowFromPoint and by clicks. LayeredTest puts beneath_ on the screen, and MakeLayered lays
// a pop-up over it whose background is the key colour. PaintInk then fills the Ink square, so one
// window offers both kinds of pixel. The answer can depend on what has been painted, which is why
// MakeLayered pumps before it returns.
constexpr COLORREF Key = RGB(1, 2, 3);
constexpr RECT Ink{20, 20, 60, 60};  // what the layered window paints; the rest is its key

LRESULT PaintInk(HWND hwnd, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  // BeginPaint has the background erased with the class brush, so everything outside Ink takes the
  // key colour.
  HDC hdc = BeginPaint(hwnd, &ps);
  HBRUSH brush = CreateSolidBrush(RGB(200, 30, 30));
  FillRect(hdc, &Ink, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  return 0;
}

class LayeredTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Register("plain");
    Register("keyed", 0, Key);
    Handlers()[WM_PAINT] = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
      return hwnd == layered_ ? PaintInk(hwnd, msg, w, l) : DefWindowProcA(hwnd, msg, w, l);
    };
    beneath_ = TopLevel("plain", 100, 100, 400, 300);
  }
  HWND MakeLayered(DWORD exStyle) {
    // Created without WS_VISIBLE and shown afterwards, so layered_ is already set when WM_PAINT
    // arrives and the handler can recognise the window.
    layered_ = CreateWindowExA(exStyle, "keyed", "layered", WS_POPUP, 150, 150, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    ShowWindow(layered_, SW_SHOWNOACTIVATE);
    PumpMessages();
    return layered_;
  }
  // Takes a point relative to the layered window's corner at (150, 150); beneath_ covers that
  // whole area too.
  HWND At(int x, int y) { return WindowFromPoint(POINT{150 + x, 150 + y}); }

  // Static because the paint handler captures nothing.
  static inline HWND layered_ = nullptr;
  HWND beneath_ = nullptr;
};

TEST_F(LayeredTest, TheMouseGoesThroughKeyPixelsAndThroughATransparentWindow) {
  const POINT ink{40, 40}, key{5, 5};
  const struct {
    const char* name;
    DWORD exStyle;
    DWORD flags;  // for SetLayeredWindowAttributes; 0: not called
    bool inkHit, keyHit;
  } cases[] = {
      {"colour key", WS_EX_LAYERED, LWA_COLORKEY | LWA_ALPHA, true, false},
      {"alpha only", WS_EX_LAYERED, LWA_ALPHA, true, true},
      {"layered and transparent", WS_EX_LAYERED | WS_EX_TRANSPARENT, LWA_COLORKEY, false, false},
      {"transparent without layered", WS_EX_TRANSPARENT, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Top-most above beneath_, so a hit on beneath_ means that the point went through.
    HWND hwnd = MakeLayered(c.exStyle | WS_EX_TOPMOST);
    if (c.flags) {
      EXPECT_TRUE(SetLayeredWindowAttributes(hwnd, Key, 200, c.flags));
    }
    EXPECT_EQ(At(ink.x, ink.y), c.inkHit ? hwnd : beneath_);
    EXPECT_EQ(At(key.x, key.y), c.keyHit ? hwnd : beneath_);
    DestroyWindow(hwnd);
  }
}

TEST_F(LayeredTest, AClickThroughReachesTheWindowBeneathAndLockingFollowsTheStyle) {
  HWND hwnd = MakeLayered(WS_EX_LAYERED | WS_EX_TOPMOST);
  ASSERT_TRUE(SetLayeredWindowAttributes(hwnd, Key, 255, LWA_COLORKEY));
  Click(150 + 5, 150 + 5);
  PumpMessages();
  EXPECT_EQ(CountOf(beneath_, WM_LBUTTONDOWN), 1) << "the key pixel kept the click";
  EXPECT_EQ(CountOf(hwnd, WM_LBUTTONDOWN), 0);
  Click(150 + 40, 150 + 40);
  PumpMessages();
  EXPECT_EQ(CountOf(hwnd, WM_LBUTTONDOWN), 1) << "the painted pixel let the click through";
  // Made transparent later, as a lock does, and back.
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  // The same painted point that was hit before. The count of 2 includes the earlier click through
  // the key pixel.
  Click(150 + 40, 150 + 40);
  PumpMessages();
  EXPECT_EQ(CountOf(beneath_, WM_LBUTTONDOWN), 2) << "the transparent window kept the click";
  SetWindowLongPtrA(hwnd, GWL_EXSTYLE, GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & ~WS_EX_TRANSPARENT);
  EXPECT_EQ(At(40, 40), hwnd);
  // Only a layered top-level window takes the attributes.
  HWND plain = TopLevel("plain", 600, 100, 50, 50);
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, Key, 255, LWA_COLORKEY));
}

TEST_F(LayeredTest, TopMostStaysAboveNormalWindowsUntilMadeNotTopMost) {
  HWND first = TopLevel("plain", 120, 120, 100, 100);
  HWND second = TopLevel("plain", 120, 120, 100, 100);
  const POINT inside{150, 150};
  // All three windows of this test share one rectangle, so the stacking order alone decides; the
  // later one starts above.
  ASSERT_EQ(WindowFromPoint(inside), second);
  SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(GetWindowLongPtrA(first, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(WindowFromPoint(inside), first);
  // Neither a new window nor a raised one goes above it.
  HWND third = TopLevel("plain", 120, 120, 100, 100);
  SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(inside), first);
  SetWindowPos(first, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongPtrA(first, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // HWND_NOTOPMOST leaves first above the other normal windows, so third has to be raised before
  // it can cover it.
  SetWindowPos(third, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(inside), third) << "a window no longer top-most stayed above";
}

}  // namespace
}  // namespace user_test

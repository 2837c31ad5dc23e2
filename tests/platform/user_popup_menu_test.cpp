// Popup menus on the headless display: the input a test queues before
// TrackPopupMenu is what the user does while the menu is up.
#include <vector>

#include "user_fixture.h"

namespace {

using namespace platform_testing;
using user_test::UserTest;

// The menu's layout at 96 DPI: 4 pixels of padding, items 32 high, separators 9.
constexpr int MenuX = 300, MenuY = 200;
// The Item constants are the screen y of a row's middle, here 200 + 4 + 16 = 220.
constexpr int ItemA = MenuY + 4 + 16;           // 播放, id 1
// Steps over the first item and the separator: 200 + 4 + 32 + 9 + 16 = 261. The next row is then
// at 293.
constexpr int ItemB = MenuY + 4 + 32 + 9 + 16;  // 下载, id 2, greyed
constexpr int ItemC = ItemB + 32;               // 喜欢, id 3

// Tests queue keys, clicks or a timer and then call Track, which does not return until the menu
// closes. The input has to be in place before the call, and a sequence has to end in something
// that closes the menu.
class PopupMenuTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Register("Owner");
    owner = TopLevel("Owner", 0, 0, 800, 600);
    // With the focus here, a key the menu failed to take would reach owner, which is what makes
    // the WM_KEYDOWN count meaningful.
    SetFocus(owner);
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "播放");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 2, "下载");
    AppendMenuA(menu, MF_STRING, 3, "喜欢");
  }
  void TearDown() override {
    DestroyMenu(menu);
    UserTest::TearDown();
  }
  // With TPM_RETURNCMD the result is the chosen id, or 0 when nothing was chosen. Without it the
  // result only reports success.
  int Track(UINT flags = TPM_RETURNCMD) {
    return TrackPopupMenu(menu, flags, MenuX, MenuY, 0, owner, nullptr);
  }
  HWND owner = nullptr;
  HMENU menu = nullptr;
};

TEST_F(PopupMenuTest, KeysMoveOverChoosableItemsOnly) {
  // With nothing selected, Down picks id 1; the next Down passes the separator and greyed id 2 to
  // reach 3, and a third wraps back to 1. The cases share one menu, so a selection must not carry
  // over from one Track to the next.
  struct Case {
    const char* name;
    std::vector<int> keys;
    int command;
  } cases[] = {
      {"down, enter: the first item", {VK_DOWN, VK_RETURN}, 1},
      {"the separator and the greyed item are skipped", {VK_DOWN, VK_DOWN, VK_RETURN}, 3},
      {"down wraps to the top", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 1},
      {"up starts from the bottom", {VK_UP, VK_RETURN}, 3},
      {"enter with nothing selected closes it", {VK_RETURN}, 0},
      {"escape closes it", {VK_DOWN, VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int key : c.keys) PressKey(key);
    EXPECT_EQ(Track(), c.command);
    // A capture still held after the menu closed would keep sending mouse input to the wrong
    // window.
    EXPECT_EQ(GetCapture(), nullptr);
  }
  EXPECT_EQ(user_test::CountOf(owner, WM_KEYDOWN), 0) << "the menu took the keys";
}

TEST_F(PopupMenuTest, MouseChoosesAndAClickOutsideCloses) {
  struct Case {
    const char* name;
    std::vector<POINT> clicks;
    std::vector<int> keys;  // after the clicks
    int command;
  } cases[] = {
      {"a click on an item", {{MenuX + 30, ItemC}}, {}, 3},
      {"a greyed item does nothing", {{MenuX + 30, ItemB}}, {VK_ESCAPE}, 0},
      {"a click outside closes it", {{MenuX - 50, ItemA}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clicks go in ahead of the keys. The greyed item leaves the menu open, so that case relies on
    // the Escape behind the click to end Track.
    for (POINT p : c.clicks) Click(p.x, p.y);
    for (int key : c.keys) PressKey(key);
    EXPECT_EQ(Track(), c.command);
  }
  // The outside click at x 250 lies within owner, which spans 0 to 800, so it would be logged here
  // if the menu had let it through.
  EXPECT_EQ(user_test::CountOf(owner, WM_LBUTTONDOWN), 0) << "the click outside only closed the menu";
}

TEST_F(PopupMenuTest, WithoutReturnCmdTheOwnerIsToldByWmCommand) {
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  // The chosen id is not in this result. It travels in a WM_COMMAND message, hence the pump before
  // the log is searched.
  EXPECT_TRUE(Track(0));
  PumpMessages();
  const user_test::Logged* command = user_test::LastOf(WM_COMMAND);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->hwnd, owner);
  EXPECT_EQ(command->wParam, 1u);
}

// Seen while it is up: a timer fires once the queued input is handled.
struct Seen {
  HWND window = nullptr;
  COLORREF selectedRow = 0, plainRow = 0, border = 0;
};
// A timer callback gets no context argument, so its findings go through this global, read after
// Track returns.
Seen SeenWhileOpen;

void CALLBACK LookAtMenu(HWND, UINT, UINT_PTR id, DWORD) {
  // Stops the timer at its first tick. For a timer without a window the system picks the id, so
  // the one passed in is used, not the 99 given to SetTimer.
  KillTimer(nullptr, id);
  // TrackPopupMenu hands out no window handle, so the menu's window is found by hit testing a
  // point inside its first row.
  HWND window = WindowFromPoint({MenuX + 5, ItemA});
  SeenWhileOpen.window = window;
  POINT at = {MenuX + 5, ItemA};
  // WindowPixel takes client coordinates. From the converted point, the plain row is 293 - 220 =
  // 73 pixels further down.
  ScreenToClient(window, &at);
  SeenWhileOpen.selectedRow = WindowPixel(window, at.x, at.y);
  SeenWhileOpen.plainRow = WindowPixel(window, at.x, at.y + (ItemC - ItemA));
  SeenWhileOpen.border = WindowPixel(window, 0, 0);
  // Ends Track: the Down queued before it only selects a row.
  PressKey(VK_ESCAPE);
}

TEST_F(PopupMenuTest, DrawnAsATopLevelWindowAtThePointAndGoneAfter) {
  PressKey(VK_DOWN);
  SetTimer(nullptr, 99, 50, LookAtMenu);
  EXPECT_EQ(Track(), 0);
  ASSERT_NE(SeenWhileOpen.window, nullptr);
  ASSERT_NE(SeenWhileOpen.window, owner);
  EXPECT_EQ(GetParent(SeenWhileOpen.window), nullptr);
  EXPECT_EQ(SeenWhileOpen.selectedRow, RGB(242, 242, 243));
  EXPECT_EQ(SeenWhileOpen.plainRow, RGB(255, 255, 255));
  EXPECT_EQ(SeenWhileOpen.border, RGB(210, 210, 210));
  EXPECT_FALSE(IsWindow(SeenWhileOpen.window));
  // The same point now hits owner, which covers (0,0) to (800,600), so nothing of the menu is left
  // above it.
  EXPECT_EQ(WindowFromPoint({MenuX + 5, ItemA}), owner);
}

}  // namespace

// A menu whose last item opens a submenu: keys and the mouse reach into it, and back.
class SubmenuTest : public PopupMenuTest {
 protected:
  // The base class must run first, as it creates the menu that sub is attached to. Appending last
  // keeps the earlier rows in place and lets Up, with nothing selected, land on the submenu's
  // item.
  void SetUp() override {
    PopupMenuTest::SetUp();
    sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 10, "新建");
    AppendMenuA(sub, MF_STRING, 11, "甲");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "添加到");
  }
  HMENU sub = nullptr;  // destroyed with `menu`
};

constexpr int ItemD = ItemC + 32;  // 添加到, the submenu's item
// The submenu opens at the first menu's right edge (its least width, 140, here), level with its item.
constexpr int SubX = MenuX + 140 - 2 + 30;
// The submenu's first row is at y 325, level with the item that opens it, and its second at 357.
constexpr int SubFirst = ItemD;
constexpr int SubSecond = ItemD + 32;

TEST_F(SubmenuTest, KeysAndMouseReachTheSubmenu) {
  // Up selects the submenu's item, and Right opens the submenu with id 10 already selected, so one
  // Down gives 11. After Escape or Left the selection is back on that item: Up then reaches id 3,
  // and Down wraps to id 1. In the last case the move to ItemA closes the submenu, so the click
  // lands outside the menu.
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<POINT> moves, clicks;
    int command;
  } cases[] = {
      {"right opens it, enter chooses in it", {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}, {}, {}, 11},
      {"enter on the item opens it at its first", {VK_UP, VK_RETURN, VK_RETURN}, {}, {}, 10},
      {"escape closes only the submenu", {VK_UP, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}, {}, {}, 3},
      {"left goes back", {VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, {}, {}, 1},
      {"escape twice closes all", {VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, {}, {}, 0},
      {"hover opens it, a click in it chooses", {}, {{MenuX + 30, ItemD}}, {{SubX, SubSecond}}, 11},
      {"a click on the item itself chooses nothing", {VK_ESCAPE}, {}, {{MenuX + 30, ItemD}}, 0},
      {"a click in the submenu's place once it closed closes all",
       {},
       {{MenuX + 30, ItemD}, {MenuX + 30, ItemA}},
       {{SubX, SubFirst}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order of queueing matters: a hover has to open the submenu before a click can land in
    // it, and the Escape of the case that clicks the submenu's own item comes after that click.
    for (POINT p : c.moves) MouseMove(p.x, p.y);
    for (POINT p : c.clicks) Click(p.x, p.y);
    for (int key : c.keys) PressKey(key);
    EXPECT_EQ(Track(), c.command);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

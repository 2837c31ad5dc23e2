// The left menu's windows, tables and buttons on the headless backend.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "menu_fixture.h"

namespace menu_test {
namespace {

using platform_testing::PumpMessages;
using platform_testing::WindowPixel;

// The scroll area has no table entry of its own, so it is reached as the parent of group 1's
// window. It needs a built menu.
HWND ScrollArea() { return GetParent(MenuGroups[1].hwnd); }

// Expected pixels for one dpi, written out as numbers so that a change in rounding shows. Parts
// depend on each other: at 96 dpi the pitch of 39 is a 37-pixel button and a gap of 2, and group 2
// begins 12 below the end of group 1, 199 + 12 = 211.
struct LayoutCase {
  int dpi;
  int menuWidth, menuHeight;
  int buttonWidth, buttonHeight, pitch;
  int group1Height, group2Top, group2Height;
  // Measured from the top of the scroll area and not of the group: 211 + 27 = 238 at 96 dpi.
  int firstMyMusicButtonTop;
};

// WithParamInterface adds only the parameter, since MenuTest already brings the gtest fixture
// base.
class MenuLayoutTest : public MenuTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(MenuLayoutTest, WindowsLieWhereTheyShould) {
  const LayoutCase& c = GetParam();
  // Comes before any ScaleInt here, as it sets the scale factor for the case's dpi.
  BuildAt(c.dpi);
  ASSERT_NE(menu, nullptr) << "the menu is registered in the window table under 5";
  RECT menuRect = RectIn(menu, host);
  EXPECT_EQ(menuRect.left, 0);
  EXPECT_EQ(menuRect.top, ScaleInt(60));
  EXPECT_EQ(menuRect.right - menuRect.left, c.menuWidth);
  EXPECT_EQ(menuRect.bottom - menuRect.top, c.menuHeight);

  HWND scroll = ScrollArea();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(GetParent(scroll), menu);
  RECT scrollRect = RectIn(scroll, menu);
  // The scroll area is 10 scaled pixels narrower than the menu, 190 of 200 at 96 dpi.
  EXPECT_EQ(scrollRect.right - scrollRect.left, c.menuWidth - ScaleInt(10));
  EXPECT_EQ(scrollRect.bottom - scrollRect.top, c.menuHeight);

  EXPECT_EQ(MenuGroups[1].height, c.group1Height);
  EXPECT_EQ(MenuGroups[2].height, c.group2Height);
  RECT group2 = RectIn(MenuGroups[2].hwnd, scroll);
  EXPECT_EQ(group2.top, c.group2Top);
  EXPECT_EQ(group2.bottom - group2.top, c.group2Height);

  ASSERT_EQ(MainMenuItems.size(), 5u);
  for (int i = 1; i <= 5; ++i) {
    RECT r = RectIn(MainMenuItems[i].hwnd, scroll);
    EXPECT_EQ(r.left, ScaleInt(12)) << "main button " << i;
    // At 96 dpi the fifth button starts at 12 + 4 * 39 = 168.
    EXPECT_EQ(r.top, ScaleInt(12) + (i - 1) * c.pitch) << "main button " << i;
    EXPECT_EQ(r.right - r.left, c.buttonWidth) << "main button " << i;
    EXPECT_EQ(r.bottom - r.top, c.buttonHeight) << "main button " << i;
    EXPECT_EQ(GetDlgCtrlID(MainMenuItems[i].hwnd), i);
  }
  ASSERT_EQ(MyMusicItems.size(), 6u);
  for (int i = 1; i <= 6; ++i) {
    RECT r = RectIn(MyMusicItems[i].hwnd, scroll);
    EXPECT_EQ(r.left, ScaleInt(12)) << "my music button " << i;
    EXPECT_EQ(r.top, c.firstMyMusicButtonTop + (i - 1) * c.pitch) << "my music button " << i;
    EXPECT_EQ(r.right - r.left, c.buttonWidth) << "my music button " << i;
    EXPECT_EQ(r.bottom - r.top, c.buttonHeight) << "my music button " << i;
    // Control IDs start again at 1 in each group, so an ID alone doesn't tell which table a button
    // belongs to.
    EXPECT_EQ(GetDlgCtrlID(MyMusicItems[i].hwnd), i);
  }
  // 211 + 265 = 476 of 543 pixels at 96 dpi, 260 + 326 = 586 of 678 at 120.
  EXPECT_LE(c.group2Top + c.group2Height, scrollRect.bottom - scrollRect.top) << "the buttons fit the menu";
}

// The second row is not simply the first times 1.25: the pitch is 48 although 39 * 1.25 is 48.75.
// Check each number when adding a dpi. The last argument ends the test names in Dpi96 and Dpi120,
// as gtest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Dpi, MenuLayoutTest,
                         ::testing::Values(LayoutCase{96, 200, 543, 178, 37, 39, 199, 211, 265, 238},
                                           LayoutCase{120, 250, 678, 223, 46, 48, 245, 260, 326, 293}),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param.dpi); });

TEST_F(MenuTest, TablesHoldTheEntriesInOrder) {
  BuildAt(96);
  const char* mainLabels[] = {"发现音乐", "博客", "视频", "关注", "私人FM"};
  // Table keys count from 1 and the label arrays from 0, hence i - 1.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(MainMenuItems[i].id, i);
    EXPECT_EQ(MainMenuItems[i].label, mainLabels[i - 1]);
    EXPECT_EQ(MainMenuItems[i].icon, nullptr);
  }
  const char* myLabels[] = {"我喜欢的音乐", "本地与下载", "最近播放", "我的音乐云盘", "我的播客", "我的收藏"};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(MyMusicItems[i].label, myLabels[i - 1]);
    // The pictures are looked up from the working directory, so the tests have to run where those
    // paths lead to them.
    EXPECT_NE(MyMusicItems[i].icon, nullptr) << myLabels[i - 1] << ": its picture did not load";
    EXPECT_EQ(MyMusicItems[i].selected, 0);
    EXPECT_EQ(MyMusicItems[i].hovered, 0);
  }
}

TEST(MenuTables, AddMainMenuItemNumbersFromOneAndTakesTheLabel) {
  // The tables are global and numbering goes on from what they hold, so they must be empty here;
  // they are emptied again at the end for the tests that follow.
  ResetMenuTables();
  for (int expected = 1; expected <= 5; ++expected) {
    std::string label = "item" + std::to_string(expected);
    EXPECT_EQ(AddMainMenuItem(label), expected);
    EXPECT_TRUE(label.empty()) << "the label is moved into the table";
  }
  EXPECT_EQ(MainMenuItems.size(), 5u);
  EXPECT_EQ(MainMenuItems[3].label, "item3");
  // Adding an entry makes no window.
  EXPECT_EQ(MainMenuItems[3].hwnd, nullptr);
  std::string missing = "x";
  // A picture that can't be loaded still gets its entry, without an icon. The number is 1 although
  // the main table holds five entries, as each table counts for itself.
  EXPECT_EQ(AddMyMusicItem(missing, "./no/such/picture.emf"), 1);
  EXPECT_EQ(MyMusicItems[1].icon, nullptr);
  ResetMenuTables();
}

// A label's ink: where the dark pixels of the text lie inside the button
// (for a "我的音乐" button, right of the icon box).
RECT LabelInk(HWND button) {
  // The result is in the button's own client coordinates and is empty if there is no ink. Starting
  // at x 26 leaves out the icon, whose box ends at 23 at 96 dpi.
  RECT client;
  GetClientRect(button, &client);
  bool hasIconBox = GetParent(button) == MenuGroups[2].hwnd;
  if (hasIconBox) client.left = ScaleInt(26);
  return InkBox(button, client);
}

int Height(const RECT& r) { return r.bottom - r.top; }
int Width(const RECT& r) { return r.right - r.left; }

// Tests one pixel for the exact highlight colour: x 172, y 18 in a 178 by 37 button at 96 dpi.
bool Highlighted(HWND button) {
  RECT client;
  GetClientRect(button, &client);
  // Near the right end, away from the label and the rounded corners.
  return WindowPixel(button, client.right - ScaleInt(6), client.bottom / 2) == Highlight;
}

TEST_F(MenuTest, NothingIsHighlightedAfterStartUp) {
  BuildAt(96);
  for (auto& [id, item] : MainMenuItems) EXPECT_FALSE(Highlighted(item.hwnd)) << item.label;
  for (auto& [id, item] : MyMusicItems) EXPECT_FALSE(Highlighted(item.hwnd)) << item.label;
  // Every main label in the same 20-pixel font: equal ink heights for the two-character labels.
  RECT blog = LabelInk(MainMenuItems[2].hwnd);
  RECT video = LabelInk(MainMenuItems[3].hwnd);
  EXPECT_FALSE(IsRectEmpty(&blog));
  EXPECT_EQ(Height(blog), Height(video));
  EXPECT_EQ(blog.left, video.left);
  // Two pixels are allowed for the blank space a glyph may have on its left.
  EXPECT_LE(blog.left, 10) << "main labels start at x 8";
}

TEST_F(MenuTest, OneSelectionAcrossBothGroups) {
  BuildAt(96);
  HWND blog = MainMenuItems[2].hwnd;
  HWND collect = MyMusicItems[6].hwnd;
  // Kept from before the first click, so that the normal font can be recognised later by an
  // identical ink box.
  RECT blogBefore = LabelInk(blog);
  RECT collectBefore = LabelInk(collect);

  Click(blog);
  // Hovering highlights as well, so the mouse has to leave before a highlight can prove the
  // selection.
  MoveMouseAway();
  EXPECT_EQ(MainMenuItems[2].selected, 1);
  EXPECT_TRUE(Highlighted(blog)) << "the selected button stays highlighted without the mouse";
  RECT blogSelected = LabelInk(blog);
  // 24 against 20 pixels: a sixth larger, three or more pixels of ink either way.
  EXPECT_GE(Height(blogSelected) - Height(blogBefore), 2)
      << "a selected main label is drawn in the larger font";
  EXPECT_GE(Width(blogSelected) - Width(blogBefore), 4)
      << "a selected main label is drawn in the larger font";

  // This button is in the other group: selecting it must clear the flag in the first table too.
  Click(collect);
  MoveMouseAway();
  EXPECT_EQ(MainMenuItems[2].selected, 0);
  EXPECT_EQ(MyMusicItems[6].selected, 1);
  EXPECT_FALSE(Highlighted(blog)) << "the old selection kept its highlight";
  RECT blogAfter = LabelInk(blog);
  EXPECT_TRUE(EqualRect(&blogBefore, &blogAfter)) << "the old label is back in its normal font";
  EXPECT_TRUE(Highlighted(collect));
  RECT collectSelected = LabelInk(collect);
  EXPECT_TRUE(EqualRect(&collectBefore, &collectSelected)) << "a my-music label keeps its font when selected";

  Click(collect);
  MoveMouseAway();
  EXPECT_EQ(MyMusicItems[6].selected, 1) << "a second click keeps the selection";
  EXPECT_TRUE(Highlighted(collect));
  // The flags are 0 or 1, so a sum of 1 over both tables means exactly one selected button.
  int selected = 0;
  for (auto& [id, item] : MainMenuItems) selected += item.selected;
  for (auto& [id, item] : MyMusicItems) selected += item.selected;
  EXPECT_EQ(selected, 1);
}

// Counts the paints a window receives, passing everything to its own procedure.
int PaintCount = 0;
// The procedure of the one window being counted. Only one window at a time can be counted, since
// the counter and this pointer are globals.
WNDPROC CountedProc = nullptr;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) ++PaintCount;
  return CallWindowProcA(CountedProc, hwnd, msg, wParam, lParam);
}

TEST_F(MenuTest, HoverHighlightsOnceAndLeavesOnce) {
  BuildAt(96);
  HWND video = MainMenuItems[3].hwnd;
  // From here to the end the test uses EXPECT only, so that a failed check can't skip the line
  // that puts the old procedure back.
  CountedProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(video, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
  PaintCount = 0;
  // Three points inside the same button: the first sets the hover and repaints, the other two must
  // change nothing.
  Hover(video, 5, 5);
  Hover(video, 60, 10);
  Hover(video, 120, 20);
  EXPECT_EQ(MainMenuItems[3].hovered, 1);
  EXPECT_EQ(PaintCount, 1) << "moving within the button repainted it again";
  EXPECT_TRUE(Highlighted(video));
  // Standard cursors are shared, so loading one again gives the same handle and the two can be
  // compared directly.
  EXPECT_EQ(platform_testing::CurrentCursor(), LoadCursorA(nullptr, IDC_HAND));

  // Counts the paint of leaving apart from the one of entering.
  PaintCount = 0;
  MoveMouseAway();
  EXPECT_EQ(MainMenuItems[3].hovered, 0);
  EXPECT_EQ(PaintCount, 1);
  EXPECT_FALSE(Highlighted(video));

  Click(video);
  MoveMouseAway();
  EXPECT_TRUE(Highlighted(video)) << "leaving the selected button keeps its highlight";
  // The window is only hidden after the test and not destroyed, so it must not keep a procedure
  // whose globals another use could change.
  SetWindowLongPtrA(video, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountedProc));
}

TEST_F(MenuTest, HandCursorOverEveryButton) {
  BuildAt(96);
  for (auto* table : {&MainMenuItems, &MyMusicItems}) {
    for (auto& [id, item] : *table) {
      Hover(item.hwnd, 50, 18);
      EXPECT_EQ(platform_testing::CurrentCursor(), LoadCursorA(nullptr, IDC_HAND)) << item.label;
    }
  }
  MoveMouseAway();
}

TEST_F(MenuTest, RightBorderFollowsTheGrownWindow) {
  BuildAt(96);
  // SWP_NOMOVE makes the two zeros for the position count for nothing; only the size changes.
  SetWindowPos(menu, nullptr, 0, 0, 200, 600, SWP_NOMOVE | SWP_NOZORDER);  // 543 high before
  PumpMessages();
  // 0 and 300 lie in the old part, 560 and 599 in the strip gained by growing from 543 to 600.
  // Column 199 is the last of 200, and 195 must already be background.
  for (int y : {0, 300, 560, 599}) {
    EXPECT_EQ(WindowPixel(menu, 199, y), BorderGrey) << "y " << y;
    EXPECT_EQ(WindowPixel(menu, 195, y), White) << "y " << y;
  }
}

TEST_F(MenuTest, IconsDrawInTheirBox) {
  BuildAt(96);
  for (auto& [id, item] : MyMusicItems) {
    // 15 by 15 pixels, centred in the button's height: 11 above, 15 for the box and 11 below make
    // 37.
    RECT box = {8, 11, 23, 26};
    // The searched area is larger than the box on all sides, so ink that spills out is found. The
    // intersection below equals the ink only if the ink lies wholly inside.
    RECT ink = InkBox(item.hwnd, {0, 0, 26, 37});
    EXPECT_FALSE(IsRectEmpty(&ink)) << item.label << ": no icon drawn";
    RECT inside;
    IntersectRect(&inside, &ink, &box);
    EXPECT_TRUE(EqualRect(&inside, &ink)) << item.label << ": the icon spills out of its 15-pixel box";
    RECT label = LabelInk(item.hwnd);
    EXPECT_GE(label.left, 30) << item.label;
  }
}

TEST_F(MenuTest, ButtonsAreMadeWithoutThePictures) {
  // The process ID keeps test programs running side by side from sharing, and removing, one
  // folder.
  auto empty = std::filesystem::temp_directory_path() / ("sonabri-menu-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  auto home = std::filesystem::current_path();
  std::filesystem::current_path(empty);
  BuildAt(96);
  // The working directory is put back right after the build and before any assertion, so a failed
  // one can't leave the process in a folder that is about to be removed.
  std::filesystem::current_path(home);
  std::filesystem::remove_all(empty);

  ASSERT_EQ(MyMusicItems.size(), 6u);
  for (auto& [id, item] : MyMusicItems) {
    EXPECT_NE(item.hwnd, nullptr) << item.label;
    EXPECT_EQ(item.icon, nullptr) << item.label;
    RECT iconArea = InkBox(item.hwnd, {0, 0, 28, 37});
    EXPECT_TRUE(IsRectEmpty(&iconArea)) << item.label << ": something drawn where the icon would be";
    RECT label = LabelInk(item.hwnd);
    EXPECT_GE(label.left, 30) << item.label;
    // Without an icon the label must not move left: x 30, plus up to 3 pixels of blank space
    // before the glyph.
    EXPECT_LE(label.left, 33) << item.label << ": the label starts at x 30 as usual";
  }
}

// Grey text on white: every channel equal and from the title grey (153) up to
// the lighter edges anti-aliasing gives it.
bool IsGreyInk(COLORREF c) {
  return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) >= 153 &&
         GetRValue(c) < 230;
}

TEST_F(MenuTest, TitleIsDrawnInGrey) {
  BuildAt(96);
  // The title is the group's child above the first button.
  HWND group = MenuGroups[2].hwnd;
  // The title has no table entry, so it is found by a screen point inside the group. With no child
  // there, the group itself would come back, which the second ASSERT rules out.
  RECT groupRect;
  GetWindowRect(group, &groupRect);
  HWND title = WindowFromPoint({groupRect.left + 40, groupRect.top + 5});
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title, group);
  int grey = 0, darker = 0;
  // 27 rows, the distance from the group's top to its first button at 96 dpi.
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 100; ++x) {
      COLORREF c = WindowPixel(title, x, y);
      if (IsGreyInk(c)) ++grey;
      // 150 leaves three steps below the title's 153 before a pixel counts as too dark.
      if (GetRValue(c) < 150) ++darker;
    }
  EXPECT_GT(grey, 10) << "no grey title text";
  EXPECT_EQ(darker, 0) << "title ink darker than its grey";
}

TEST_F(MenuTest, RepaintsLeaveNoGdiObjectsBehind) {
  BuildAt(96);
  // Counted after the build, so objects that live as long as the menu are part of the starting
  // number.
  int before = platform_testing::LiveGdiObjects();
  // Each round moves the selection to the other group and back, so buttons are redrawn selected
  // and unselected. One object lost per round would already show as 50.
  for (int i = 0; i < 50; ++i) {
    Click(MainMenuItems[1 + i % 5].hwnd);
    Click(MyMusicItems[1 + i % 6].hwnd);
    InvalidateRect(menu, nullptr, TRUE);
    PumpMessages();
  }
  // Returns to the state of the first count, with no button under the mouse.
  MoveMouseAway();
  EXPECT_EQ(platform_testing::LiveGdiObjects(), before);
}

}  // namespace
}  // namespace menu_test

/*
 * Builds the left menu from the outside in: the menu window, a scroll area inside it, and two
 * groups holding the buttons. Each group starts with height 0; its entries go into an item table,
 * the buttons are made from that table, and the height then follows from the number of entries.
 * The main group must be built first, since the second one is placed below it using
 * MenuGroups[1].height.
 */
#include "ui/menu/left_menu.h"

#include <string>
#include "base/display_scale.h"
#include "base/picture_path.h"
#include "base/window_table.h"
#include "ui/menu/menu_tables.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/window_ids.h"

static constexpr DWORD ChildStyle = WS_CHILD | WS_VISIBLE;
// Distance from one button's top to the next; with a height of 37 it leaves a gap of 2.
static constexpr int ButtonPitch = 39;
static constexpr int ButtonHeight = 37;
static constexpr int GroupInset = 12;
static constexpr int TitleHeight = 27;
static constexpr int GroupBottomGap = 4;

struct MyMusicEntry {
  const char* label;
  const char* iconPath;
};

static const char* const MainMenuLabels[] = {"发现音乐", "博客", "视频", "关注", "私人FM"};
static const MyMusicEntry MyMusicEntries[] = {
    {"我喜欢的音乐", "./res/emf/heart.emf"}, {"本地与下载", "./res/emf/download.emf"},
    {"最近播放", "./res/emf/clock.emf"},     {"我的音乐云盘", "./res/emf/cloud.emf"},
    {"我的播客", "./res/emf/music.emf"},     {"我的收藏", "./res/emf/collect.emf"},
};

static HWND CreateChild(LPCWSTR className, LPCWSTR name, HWND parent, int x, int y, int width, int height,
                        int controlId = 0) {
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
  // For a child window the menu argument carries its control id; windows that are not buttons pass
  // 0.
  return CreateWindowExW(0, className, name, ChildStyle, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(controlId)), instance, nullptr);
}

// The rectangle is in screen coordinates, so callers use only the differences between its edges.
static RECT WindowRectOf(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  return rect;
}

// Unscaled, five buttons without a title take 5 * 39 + 4 = 199, and six below a 27-pixel title
// take 234 + 27 + 4 = 265.
static int GroupHeight(size_t buttons, int titleHeight) {
  return ScaleInt(ButtonPitch) * static_cast<int>(buttons) + ScaleInt(titleHeight) + ScaleInt(GroupBottomGap);
}

static void CreateButtons(std::map<int32_t, MenuItem>& table, LPCWSTR className, LPCWSTR name, HWND group,
                          int top, int width) {
  // Expects the keys to run from 1 to size() without gaps: table[i] would insert a missing one and
  // so lengthen the loop. The key also becomes the button's control id.
  for (int32_t i = 1; i <= static_cast<int32_t>(table.size()); ++i) {
    table[i].hwnd = CreateChild(className, name, group, 0, top + (i - 1) * ScaleInt(ButtonPitch), width,
                                ScaleInt(ButtonHeight), i);
  }
}

static void BuildMainGroup(HWND scroll, int groupWidth) {
  HWND group = CreateChild(u"STATIC", u"主功能菜单", scroll, ScaleInt(GroupInset), ScaleInt(GroupInset),
                           groupWidth, 0);
  InstallLeftMenuProc(group, MenuPartGroup);
  MenuGroups[1].hwnd = group;
  for (const char* text : MainMenuLabels) {
    std::string label = text;
    AddMainMenuItem(label);
  }
  CreateButtons(MainMenuItems, u"MainIndex_Btn", u"主功能菜单按钮", group, 0, groupWidth);
  MenuGroups[1].height = GroupHeight(MainMenuItems.size(), 0);
  // SWP_NOMOVE makes the two zeros irrelevant: only the height changes, now that the entries are
  // counted.
  SetWindowPos(group, nullptr, 0, 0, groupWidth, MenuGroups[1].height, SWP_NOMOVE);
}

static void BuildMyMusicGroup(HWND scroll, int groupWidth) {
  HWND group = CreateChild(u"STATIC", u"我的音乐功能菜单", scroll, ScaleInt(GroupInset),
                           ScaleInt(GroupInset) + MenuGroups[1].height, groupWidth, 0);
  MenuGroups[2].hwnd = group;
  InstallLeftMenuProc(group, MenuPartGroup);
  HWND title = CreateChild(u"STATIC", u"我的音乐标题", group, 0, 0, groupWidth, ScaleInt(TitleHeight));
  InstallLeftMenuProc(title, MenuPartTitle);
  for (const MyMusicEntry& entry : MyMusicEntries) {
    std::string label = entry.label;
    AddMyMusicItem(label, PicturePath(entry.iconPath).c_str());
  }
  // The buttons start below the title, so the third one has its top at 27 + 2 * 39 = 105 before
  // scaling.
  CreateButtons(MyMusicItems, u"myMusicItem_Btn", u"我的音乐功能按钮", group, ScaleInt(TitleHeight),
                groupWidth);
  MenuGroups[2].height = GroupHeight(MyMusicItems.size(), TitleHeight);
  SetWindowPos(group, nullptr, 0, 0, groupWidth, MenuGroups[2].height, SWP_NOMOVE);
}

int BuildLeftMenu(HINSTANCE, HWND mainWindow) {
  HWND menu =
      CreateChild(u"Lmenu", u"左边的菜单", mainWindow, 0, ScaleInt(HeaderHeight), ScaleInt(LeftMenuWidth),
                  ScaleInt(MainMinimumHeight - HeaderHeight - PlayerBandHeight));
  WindowTable[LeftMenuId] = menu;
  RECT menuRect = WindowRectOf(menu);
  HWND scroll = CreateChild(u"LMENU_scroll", u"左边的菜单滚动区域", menu, 0, 0,
                            menuRect.right - menuRect.left - ScaleInt(10), menuRect.bottom - menuRect.top);
  RECT scrollRect = WindowRectOf(scroll);
  // Only the left inset is taken off, so a group placed at that inset ends flush with the scroll
  // area's right edge. A menu 200 wide gives a scroll area of 190 and groups of 178, unscaled.
  int groupWidth = scrollRect.right - scrollRect.left - ScaleInt(GroupInset);
  BuildMainGroup(scroll, groupWidth);
  BuildMyMusicGroup(scroll, groupWidth);
  return 0;
}

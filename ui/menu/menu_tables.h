// The records of the left menu: one per button, one per group.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include "platform/win32.h"

struct MenuItem {
  HWND hwnd = nullptr;          // null until the button is created
  int32_t id = 0;               // 1-based within its group; the control id and the table key
  int32_t hovered = 0;          // the cursor is over the button
  int32_t selected = 0;         // the one selected button of the whole menu
  std::string label;            // ANSI
  HENHMETAFILE icon = nullptr;  // "我的音乐" buttons only; null when the file could not be read
};

struct MenuGroup {
  HWND hwnd = nullptr;
  int32_t height = 0;
};

// Filled by BuildLeftMenu; afterwards only `hovered` and `selected` change.
extern std::map<int32_t, MenuItem> MainMenuItems;  // ids 1 to 5
extern std::map<int32_t, MenuItem> MyMusicItems;   // ids 1 to 6
extern std::map<int32_t, MenuGroup> MenuGroups;    // 1 main functions, 2 "我的音乐"

// Append a record under the next id and return it; the label is moved in,
// leaving the caller's string empty.
int32_t AddMainMenuItem(std::string& label);
int32_t AddMyMusicItem(std::string& label, const char* iconPath);

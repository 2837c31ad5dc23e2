/*
 * Holds the menu's tables and appends records to them, numbering each group separately from 1.
 */
#include "ui/menu/menu_tables.h"

#include <utility>

std::map<int32_t, MenuItem> MainMenuItems;
std::map<int32_t, MenuItem> MyMusicItems;
std::map<int32_t, MenuGroup> MenuGroups;

static int32_t AppendItem(std::map<int32_t, MenuItem>& table, std::string& label, HENHMETAFILE icon) {
  // Size plus one is free as long as no record is removed: three records give id 4.
  int32_t id = static_cast<int32_t>(table.size()) + 1;
  MenuItem& item = table[id];
  item.id = id;
  item.label = std::move(label);
  item.icon = icon;
  // A moved-from string has no guaranteed content, so it is emptied explicitly.
  label.clear();
  return id;
}

int32_t AddMainMenuItem(std::string& label) { return AppendItem(MainMenuItems, label, nullptr); }

int32_t AddMyMusicItem(std::string& label, const char* iconPath) {
  return AppendItem(MyMusicItems, label, GetEnhMetaFileA(iconPath));
}

/*
 * Marks the menu entry belonging to a page number and clears the others, repainting just the
 * buttons whose state changes and requesting no page.
 */
#include "base/app_messages.h"
#include "ui/menu/left_menu.h"
#include "ui/menu/menu_tables.h"

namespace {

void SetSelected(MenuItem& item, int32_t selected) {
  if (item.selected == selected) return;
  item.selected = selected;
  InvalidateRect(item.hwnd, nullptr, TRUE);
}

}  // namespace

void SelectMenuEntry(WPARAM page) {
  for (auto& [id, item] : MainMenuItems) SetSelected(item, static_cast<WPARAM>(id) == page ? 1 : 0);
  // Page 13 marks id 3 here.
  for (auto& [id, item] : MyMusicItems) SetSelected(item, static_cast<WPARAM>(id) + 10 == page ? 1 : 0);
}

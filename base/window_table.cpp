/*
 * Keeps the id-to-window map; find avoids the null entry operator[] would insert.
 */
#include "base/window_table.h"

std::map<int, HWND> WindowTable;

HWND LookupWindow(int id) {
  auto found = WindowTable.find(id);
  return found == WindowTable.end() ? nullptr : found->second;
}

// Windows find each other through a fixed small id (ui/shell/window_ids.h).
#pragma once
#include <map>
#include "platform/win32.h"

// Filled by the builders right after each CreateWindowEx; nothing is ever removed.
extern std::map<int, HWND> WindowTable;

// The window registered under `id`, or null while none is (does not add an entry).
HWND LookupWindow(int id);

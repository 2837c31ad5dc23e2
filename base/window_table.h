// Windows find each other through a fixed small id.
#pragma once
#include <map>
#include "platform/win32.h"

// The ids every window part agrees on; no window uses 4; 12 and above are the pages of the content area.
enum WindowId {
  MainWindowId = 1,
  HeaderId = 2,
  ButtonGroupId = 3,
  LeftMenuId = 5,
  TooltipId = 6,
  NowPlayingId = 7,
  PlaySettingsId = 8,
  ControlStripId = 9,
  VolumePanelId = 10,
  ResultsPageId = 11,
  HeartsPageId = 12,
  RecentPageId = 13,
  FmPageId = 14,
  NotOfferedPageId = 15,
  LyricsPageId = 16,
  QueuePanelId = 17,
  MiniPlayerId = 18,  // a top-level window of its own, shown in place of the main window
};

// Filled by the builders right after each CreateWindowEx; nothing is ever removed.
extern std::map<int, HWND> WindowTable;

// The window registered under `id`, or null while none is (does not add an entry).
HWND LookupWindow(int id);

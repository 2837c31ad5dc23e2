// The ids the windows of ui/ and app/ find each other by, through the window
// table (base/window_table.h). The player names none of them.
#pragma once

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
  DeskLyricsId = 19,
  DownloadsPageId = 20,
  SettingsPageId = 21,
  CollectionPageId = 40,  // "我的收藏"
  PlaylistPageId = 41,    // one playlist, opened from it
  PodcastsPageId = 22,
};

// Every private message of the player, in one table. Work done on other
// threads is handed to the window that applies it: wParam is the ticket of the
// request, lParam the reply, owned by the receiver.
#pragma once
#include "platform/win32.h"

constexpr UINT WM_SEARCH_REPLY = WM_APP + 1;  // to the results page: an HttpReply
// To the player's mailbox, for a song opening (now, next or restored): wParam the open's ticket.
constexpr UINT WM_SONG_DETAIL = WM_APP + 2;  // an HttpReply
constexpr UINT WM_SONG_COVER = WM_APP + 3;   // a PixelImage
// Sent, not posted, to the main window by the search box: lParam the keyword (ANSI).
constexpr UINT WM_RUN_SEARCH = WM_APP + 4;
// Posted to the main window by the left menu: wParam the PageId of the entry chosen.
constexpr UINT WM_SHOW_PAGE = WM_APP + 5;
// Sent to the main window by the now-playing panel (and Ctrl+L): the current song's heart.
constexpr UINT WM_TOGGLE_CURRENT_HEART = WM_APP + 6;
// Sent to each page by the main window: hearts, dislikes or recent plays changed.
constexpr UINT WM_MYMUSIC_CHANGED = WM_APP + 7;
constexpr UINT WM_FM_REPLY = WM_APP + 8;  // to the player's mailbox: an HttpReply of /personal_fm
constexpr UINT WM_FM_COVER = WM_APP + 9;  // to the FM page: the large cover, a PixelImage

// The pages of the content area, one per entry of the left menu: the main
// entries by their place (1 to 5), the "我的音乐" ones by 10 + their place.
enum PageId : WPARAM {
  DiscoverPage = 1,
  BlogPage,
  VideoPage,
  FollowPage,
  FmPage,
  HeartsPage = 11,
  LocalPage,
  RecentPage,
  CloudPage,
  PodcastPage,
  CollectPage,
  SettingsPage = 30,  // the gear and Ctrl+,: no entry of the menu
};
// To the player's mailbox: an HttpReply of the lyrics request, with the open's ticket.
constexpr UINT WM_SONG_LYRICS = WM_APP + 10;
// Sent to the main window by the now-playing panel's cover: open the lyrics page.
constexpr UINT WM_SHOW_LYRICS = WM_APP + 11;
// To the lyrics page: the large cover, a PixelImage; wParam the page's own ticket.
constexpr UINT WM_LYRICS_COVER = WM_APP + 12;

// From the media controls to the main window.
constexpr UINT WM_MEDIA_COMMAND = WM_APP + 0x40;  // wParam a MediaCommand, lParam its argument
// From a later start of the player to the main window: lParam a std::vector<std::string> of
// the arguments it handed over (desktop/handed_arguments.h), owned by the receiver.
constexpr UINT WM_HANDED_ARGUMENTS = WM_APP + 0x41;
// To the player's mailbox: a podcast feed fetched (a FeedFetch), an episode downloaded (its outcome).
constexpr UINT WM_FEED_FETCHED = WM_APP + 0x50;
constexpr UINT WM_EPISODE_DOWNLOADED = WM_APP + 0x51;
// To the podcasts page: a show's picture, a PixelImage; wParam the page's ticket.
constexpr UINT WM_PODCAST_PICTURE = WM_APP + 0x52;

enum MediaCommand : WPARAM {
  MediaPlay = 1,
  MediaPause,
  MediaPlayPause,
  MediaStop,
  MediaNext,
  MediaPrevious,
  MediaSeek,         // lParam: offset in milliseconds
  MediaSetPosition,  // lParam: position in milliseconds
  MediaSetVolume,    // lParam: level 0 to 1000
  MediaRaise,
  MediaQuit,
  MediaSetLoopStatus,  // lParam: a MediaLoopStatus
  MediaSetShuffle,     // lParam: 1 on, 0 off
};

// The media-player interface's LoopStatus, as MediaSetLoopStatus carries it.
enum MediaLoopStatus : LPARAM { LoopNone = 0, LoopPlaylist = 1, LoopTrack = 2 };

// Sent to the main window by the play-settings panel's playlist icon: the queue panel opens or closes.
constexpr UINT WM_TOGGLE_QUEUE_PANEL = WM_APP + 15;
// Sent to the main window by the mini-mode button, Ctrl+M and the mini player's
// way back: the mini player takes the main window's place, or gives it back.
constexpr UINT WM_TOGGLE_MINI_MODE = WM_APP + 16;
// Sent to the main window by the mini player when it moved: the session keeps its place.
constexpr UINT WM_MINI_MOVED = WM_APP + 17;

// The desktop lyrics, to the main window: sent by the control strip's 词, posted by the
// desktop lyrics window when what the session keeps changed. Returns DeskLyricsOnBit and
// DeskLyricsLockedBit bits for every request.
constexpr UINT WM_DESK_LYRICS = WM_APP + 18;
enum DeskLyricsRequest : WPARAM {
  DeskLyricsQuery = 0,
  DeskLyricsToggle,
  DeskLyricsUnlock,
  DeskLyricsChanged
};
constexpr LRESULT DeskLyricsOnBit = 1;
constexpr LRESULT DeskLyricsLockedBit = 2;

// To the player's mailbox: a DownloadProgress, then once a DownloadOutcome.
constexpr UINT WM_DOWNLOAD_PROGRESS = WM_APP + 19;
constexpr UINT WM_DOWNLOAD_DONE = WM_APP + 20;

// Sent to the main window by the close buttons (its own and the mini player's) and the
// mini player's close from the desktop: the program ends, its windows left as they are.
constexpr UINT WM_END_PROGRAM = WM_APP + 24;

// To the player's mailbox from the listens' work items (player/scrobble.cpp): a reply each,
// the lParam a heap object the mailbox takes over.
constexpr UINT WM_LISTENS_REPLY = WM_APP + 40;
constexpr UINT WM_LISTENS_TOKEN_CHECK = WM_APP + 41;
constexpr UINT WM_LISTENS_TOKEN_STORED = WM_APP + 42;
// To the settings page: an HttpReply of /library/status or /library/rescan, with the page's ticket.
constexpr UINT WM_LIBRARY_STATUS = WM_APP + 0x58;
// To the player's mailbox: lParam an import's or an export's outcome (player/playlists.cpp), owned by
// the receiver.
constexpr UINT WM_PLAYLIST_IMPORTED = WM_APP + 0x60;
constexpr UINT WM_PLAYLIST_EXPORTED = WM_APP + 0x61;

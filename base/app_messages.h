// Every private message of the player, in one table. Work done on other
// threads is handed to the window that applies it: wParam is the ticket of the
// request, lParam the reply, owned by the receiver.
#pragma once
#include "platform/win32.h"

constexpr UINT WM_SEARCH_REPLY = WM_APP + 1;  // to the results page: an HttpReply
constexpr UINT WM_SONG_DETAIL = WM_APP + 2;   // to the control strip: an HttpReply
constexpr UINT WM_SONG_COVER = WM_APP + 3;    // to the control strip: a PixelImage
// Sent, not posted, to the main window by the search box: lParam the keyword (ANSI).
constexpr UINT WM_RUN_SEARCH = WM_APP + 4;
// To the main window: the restored song's detail (an HttpReply) and cover (a PixelImage).
constexpr UINT WM_RESTORE_DETAIL = WM_APP + 5;
constexpr UINT WM_RESTORE_COVER = WM_APP + 6;

// From the media controls to the main window.
constexpr UINT WM_MEDIA_COMMAND = WM_APP + 0x40;  // wParam a MediaCommand, lParam its argument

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

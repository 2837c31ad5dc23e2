// The player's private messages: work done on other threads, handed to the
// window that applies it. wParam is the ticket of the request, lParam the
// reply, owned by the receiver.
#pragma once
#include "platform/win32.h"

constexpr UINT WM_SEARCH_REPLY = WM_APP + 1;  // to the results page: an HttpReply
constexpr UINT WM_SONG_DETAIL = WM_APP + 2;   // to the control strip: an HttpReply
constexpr UINT WM_SONG_COVER = WM_APP + 3;    // to the control strip: a PixelImage

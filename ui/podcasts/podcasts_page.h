// 我的播客: the shows subscribed to (picture, title, new episodes, last
// update) and, a click away, one show's episodes newest first, with play,
// download, -15 s / +30 s and the speed while one of them plays.
#pragma once
#include "platform/win32.h"

LRESULT CALLBACK PodcastsPageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);  // "PodcastsPage"

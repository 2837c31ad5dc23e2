// The short grey line the player bar and the mini player show while the
// player tells of a song it could not play (EventSongFailed starts and ends it).
#pragma once
#include <string>
#include "platform/win32.h"

constexpr COLORREF FailureLineColor = RGB(153, 153, 153);

// "无法播放：" and the reason, ANSI; empty while nothing is told.
std::string FailureLine();

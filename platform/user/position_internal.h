#pragma once
#include "platform/user/window_tree.h"

namespace user {

// Maximum tracking size beyond the display, as Win32 allows for frames.
constexpr int kMaxTrackMargin = 24;

// WM_GETMINMAXINFO with the system's values filled in first.
MINMAXINFO AskMinMaxInfo(HWND hwnd);
WPARAM SizeKind(const Window* w);

}  // namespace user

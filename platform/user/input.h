// Input: backend events become mouse and keyboard messages.
#pragma once
#include "platform/user/window_tree.h"

namespace user {

// Collects backend events; waits up to timeoutMs for one (0: no wait, -1: no limit).
// False when the display can deliver nothing ever again (gone, or headless with nothing pending).
bool FetchEvents(int timeoutMs);
// Turns pending backend events into input messages until one is queued.
void ConvertEvents();
// Hover tracking: posts WM_MOUSEHOVER when due; milliseconds to the next one or -1.
void PostDueHover(DWORD now);
long MillisecondsToHover(DWORD now);

// The top-level window being moved or sized with the mouse by DefWindowProcA.
void StartMoveSize(HWND hwnd, LRESULT hitCode);

// A window is going away: capture, focus, tracking and pending clicks forget it.
void ForgetInputOf(HWND hwnd);
void ResetInput();

// Mouse and keyboard state as Win32 keeps it.
WPARAM MouseKeyFlags();
bool IsKeyDown(int virtualKey);
void NoteCursor(POINT screen);

// (hwnd, hit code) under a screen point, asking WM_NCHITTEST from the topmost window down.
HWND HitTest(POINT screen, LRESULT* hitCode);

}  // namespace user

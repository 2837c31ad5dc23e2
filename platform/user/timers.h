// Window timers, due by the backend clock.
#pragma once
#include "platform/win32_types.h"

namespace user {

// The WM_TIMER of the earliest due timer (restarting its period); false if none is due.
bool NextTimerMessage(DWORD now, MSG* msg);
// Milliseconds to the next timer; -1 without timers.
long MillisecondsToNextTimer(DWORD now);
void KillTimersOf(HWND hwnd);
void KillAllTimers();

}  // namespace user

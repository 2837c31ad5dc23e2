// KERNEL32: work items on threads of their own.
#pragma once
#include "platform/win32_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
constexpr ULONG WT_EXECUTEDEFAULT = 0x00;
constexpr ULONG WT_EXECUTELONGFUNCTION = 0x10;

// Runs function(context) on another thread. The thread never keeps the
// process alive: it ends with the process, wherever it is.
BOOL QueueUserWorkItem(LPTHREAD_START_ROUTINE function, LPVOID context, ULONG flags);

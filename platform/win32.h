// The one header the player's code includes for the platform: the Win32 subset
// Sonabri uses, provided on Linux by this folder.
//
// Threads: every call here belongs to the GUI thread (the one that makes the
// windows and runs the message loop), with these exceptions, safe from any
// thread:
//   PostMessageA       queues the message and wakes a sleeping GetMessageA at
//                      once; a window destroyed before delivery drops it
//   QueueUserWorkItem  starts work on another thread
// Work on other threads hands its results to the GUI thread with PostMessageA
// (or, for the sound device, MCI's notify) and touches no window or GDI object.
#pragma once
#include "platform/win32_types.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "platform/gdi/gdi.h"
#include "platform/codepage/codepage.h"
#include "platform/mci/mci.h"

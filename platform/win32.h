// The one header the player's code includes for the platform: the Win32 subset
// Sonabri uses, provided on Linux by this folder.
//
// Threads: every call here belongs to the GUI thread (the one that makes the
// windows and runs the message loop), with these exceptions, safe from any
// thread:
//   PostMessageA       queues the message and wakes a sleeping GetMessageA at
//                      once; a window destroyed before delivery drops it.
//                      FALSE once the loop has ended (GetMessageA returned
//                      FALSE), or on the GUI thread for a window already gone
//   QueueUserWorkItem  starts work on another thread
// Work on other threads hands its results to the GUI thread with PostMessageA
// (or, for the sound device, MCI's notify) and touches no window or GDI object.
//
// A posted message whose lParam owns something (a reply on the heap) is freed
// on every road: the receiver takes it over; a poster whose PostMessageA
// returned FALSE frees it itself; and a message the queue drops (its window
// destroyed before delivery, or still queued when the loop ends) is handed to
// the function the sender registered for that message number beforehand with
// SetMessageDataFree, on the GUI thread.
#pragma once
#include "platform/win32_types.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "platform/gdi/gdi.h"
#include "platform/codepage/codepage.h"
#include "platform/mci/mci.h"

// MCI command strings, played through GStreamer.
#pragma once
#include "platform/win32_types.h"

// GUI thread only. With `notify`, the callback window gets MM_MCINOTIFY
// (wParam MCI_NOTIFY_*, lParam the device id): `open` then returns at once and
// the stream opens on another thread; `play` answers at the end of the stream.
// `wait` and commands without flags complete before returning.
MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND callback);
MCIDEVICEID mciGetDeviceIDA(LPCSTR alias);

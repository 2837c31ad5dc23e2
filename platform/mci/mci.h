// MCI command strings, played through GStreamer.
#pragma once
#include "platform/win32_types.h"

// GUI thread only. With `notify`, the callback window gets MM_MCINOTIFY
// (wParam MCI_NOTIFY_*, lParam the device id): `open` then returns at once and
// the stream opens on another thread; `play` answers at the end of the stream,
// MCI_NOTIFY_FAILURE when it broke or could not be opened anew. Only a plain
// `open` (or `open ... wait`) waits for the network: a `play` that must reopen
// a broken stream, or seek, returns at once and completes on the device's own
// work item; `status` meanwhile answers the position and mode asked for.
MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND callback);
MCIDEVICEID mciGetDeviceIDA(LPCSTR alias);

// MCI command strings, played through GStreamer.
#pragma once
#include "platform/win32_types.h"

MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND callback);

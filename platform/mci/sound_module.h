// The sound device built as a module of its own (sonabri-sound.so): the
// program maps GStreamer and libcurl only when the device is first used, not
// at its start. Tests link the device itself and never load the module.
#pragma once
#include "platform/win32_types.h"

struct SoundModule {
  MCIERROR (*sendString)(LPCSTR command, LPSTR reply, UINT replySize, HWND callback);
  MCIDEVICEID (*deviceId)(LPCSTR alias);
  bool (*loadLibraries)();
};

// The module's one exported name.
extern "C" __attribute__((visibility("default"))) const SoundModule* SonabriSoundModule();

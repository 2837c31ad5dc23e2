// Built into sonabri-sound.so only, beside the device's own sources.
#include "platform/mci/mci.h"
#include "platform/mci/sound_module.h"
#include "platform/mci/stream.h"

extern "C" const SoundModule* SonabriSoundModule() {
  static const SoundModule module{mciSendStringA, mciGetDeviceIDA, LoadSoundLibraries};
  return &module;
}

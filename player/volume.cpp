/*
 * Keeps one volume state for the whole player and lends it out read-only through Volume.
 * SetVolumeLevel and ToggleMute change State first and then call Changed, which sends the level to
 * the device and announces it. RestoreVolume announces too, but sends the device nothing.
 */
#include "player/volume.h"

#include <algorithm>
#include <string>

#include "player/engine.h"
#include "player/player_events.h"

namespace {

VolumeState State;

void Changed() {
  ApplyVolumeToDevice();
  AnnouncePlayer(EventVolume);
}

}  // namespace

const VolumeState& Volume = State;

void ApplyVolumeToDevice() {
  SendDeviceCommand(std::string("setaudio ") + PlayerAlias + " volume to " + std::to_string(HeardVolume()));
}

int32_t HeardVolume() { return State.level; }

bool VolumeMuted() { return State.level == 0; }

void SetVolumeLevel(int32_t level) {
  level = std::clamp(level, 0, FullVolume);
  // Reaching the bottom again keeps the level saved by the first time.
  if (level == 0 && State.level > 0) State.saved = State.level;
  State.level = level;
  Changed();
}

void ToggleMute() {
  if (State.level != 0) {
    State.saved = State.level;
    State.level = 0;
  } else {
    State.level = State.saved;
  }
  Changed();
}

void RestoreVolume(int32_t level, bool muted) {
  level = std::clamp(level, 0, FullVolume);
  State.saved = level;
  // Restoring 400 as muted gives saved 400 and level 0, so the next ToggleMute goes back to 400.
  State.level = muted ? 0 : level;
  AnnouncePlayer(EventVolume);
}

// The listener's volume, on the sound device's scale 0 to 1000, and the mute
// rule: it belongs to the player, holds across every song, and every control
// (the slider, the speaker, the media controls, the session) goes through
// these commands.
#pragma once
#include <cstdint>

constexpr int32_t FullVolume = 1000;

struct VolumeState {
  int32_t level = FullVolume;  // what is heard; 0 is muted
  int32_t saved = 0;           // what the speaker gives back after a mute
};

extern const VolumeState& Volume;

// What the stream is set to.
int32_t HeardVolume();
bool VolumeMuted();
// The slider and the media controls: clamped to 0..1000; reaching 0 mutes,
// keeping the level before it for the speaker.
void SetVolumeLevel(int32_t level);
// The speaker: mutes, or gives back the level it had before.
void ToggleMute();
// The listener's volume onto the open stream (each song's, once open).
void ApplyVolumeToDevice();
// From the last session: the level and whether it was muted.
void RestoreVolume(int32_t level, bool muted);

// A stream's own tone: its gain and its ten-band equalizer. Each stream has
// its elements before the join, so at a gapless join the next stream's tone
// starts on its first sample. Off (all bands flat, no gain) they pass the
// audio through untouched.
#pragma once
#include <gst/gst.h>
#include <cstdint>
#include "platform/mci/gst_ref.h"

constexpr int kEqualizerBands = 10;

struct StreamTone {
  int32_t gainCentiDb = 0;
  bool equalizerOn = false;
  int32_t bandsCentiDb[kEqualizerBands] = {};
};

// A bin "tone": float samples, then the gain, then the equalizer, with
// "sink" and "src" pads. Null if an element is missing.
GstElementRef MakeToneBin();
// Sets the elements of a bin MakeToneBin made; null does nothing.
void ApplyTone(GstElement* toneBin, const StreamTone& tone);
// The band's centre frequency, Hz: 31, 62, 125 ... 16000.
double EqualizerBandHz(int band);

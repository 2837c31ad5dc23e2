// A song's loudness gains: what its tags say (ReplayGain; Opus R128), in dB
// to the ReplayGain reference and linear peaks, each absent when unknown.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "library/audio_format.h"
#include "library/catalog.h"

namespace TagLib {
class File;
}

namespace library {

// "-6.50 dB", "+1.2", "0.988": the number a ReplayGain tag holds, whatever
// the locale; nothing for text that is not one.
std::optional<double> ParseGainText(const std::string& text);

// ReplayGain of ID3v2 TXXX, Vorbis and FLAC comments and MP4 freeform atoms
// (TagLib names them all alike); for Opus its R128_*_GAIN, which the decoder
// adds to the header's output gain and which aim at -23 LUFS, 5 dB below the
// ReplayGain reference.
SongGains ReadGains(TagLib::File& file, AudioFormat format);

}  // namespace library

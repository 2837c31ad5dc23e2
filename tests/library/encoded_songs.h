// Songs of every format the service serves, encoded here with GStreamer's
// encoders and tagged with TagLib, as a collection's tools would make them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace library_test {

enum class Encoding { kFlac, kVorbis, kOpus, kAac, kWav };

// About `seconds` of a tone in `format` at `path`, folders made on the way.
void EncodeSong(const std::filesystem::path& path, Encoding format, double seconds = 1.0);

// Title, artist and album, an embedded front cover when `picture` is not
// empty (FLAC picture block, METADATA_BLOCK_PICTURE, MP4 covr; WAV has none),
// and `lyrics` under LYRICS (©lyr for MP4) when not empty.
void TagEncodedSong(const std::filesystem::path& path, Encoding format, const std::string& title,
                    const std::string& picture, const std::string& lyrics = "");

// MP3 tags of lyrics: SYLT with millisecond stamps, or USLT text.
struct TimedText {
  unsigned ms;
  std::string text;
};
void AddSyltFrame(const std::filesystem::path& mp3, const std::vector<TimedText>& lines);
void AddUsltFrame(const std::filesystem::path& mp3, const std::string& text);

}  // namespace library_test

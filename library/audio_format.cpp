/*
 * Tells a file's format from its name alone, without opening it, and gives each format the MIME
 * type it is streamed under.
 */
#include "library/audio_format.h"

#include <algorithm>
#include <string>

namespace library {

std::optional<AudioFormat> AudioFormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // Takes unsigned char because std::tolower is undefined for negative values, which a non-ASCII
  // byte in a plain char can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".mp3") return AudioFormat::kMp3;
  if (ext == ".flac") return AudioFormat::kFlac;
  if (ext == ".ogg" || ext == ".oga") return AudioFormat::kVorbis;
  if (ext == ".opus") return AudioFormat::kOpus;
  if (ext == ".m4a") return AudioFormat::kAac;
  if (ext == ".wav") return AudioFormat::kWav;
  return std::nullopt;
}

const char* AudioMimeType(AudioFormat format) {
  switch (format) {
    case AudioFormat::kMp3:
      return "audio/mpeg";
    case AudioFormat::kFlac:
      return "audio/flac";
    case AudioFormat::kVorbis:
      return "audio/ogg";
    // Vorbis shares the Ogg container, so the codecs parameter tells the two apart.
    case AudioFormat::kOpus:
      return "audio/ogg; codecs=opus";
    case AudioFormat::kAac:
      return "audio/mp4";
    case AudioFormat::kWav:
      return "audio/wav";
  }
  return "application/octet-stream";
}

}  // namespace library

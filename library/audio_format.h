// The audio formats a collection holds, known by the file's extension.
#pragma once
#include <filesystem>
#include <optional>

namespace library {

enum class AudioFormat { kMp3, kFlac, kVorbis, kOpus, kAac, kWav };

// .mp3 .flac .ogg .oga .opus .m4a .wav, in any case; nothing for other files.
std::optional<AudioFormat> AudioFormatOf(const std::filesystem::path& path);

// The Content-Type a song's stream is served with.
const char* AudioMimeType(AudioFormat format);

}  // namespace library

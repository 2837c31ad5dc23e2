// What a song's MP3 file tells about it, read with TagLib.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "library/catalog.h"
#include "library/picture.h"

namespace library {

struct SongTags {
  std::string title;  // empty when the file has none
  std::vector<std::string> artists;
  std::string album;
  int64_t durationMs = 0;
  std::string coverExt;  // empty without a usable picture
};

// Empty, with `problem` set, for a file that cannot be read or holds no MPEG audio.
std::optional<SongTags> ReadSongTags(const std::filesystem::path& path, std::string& problem);

struct CoverPicture {
  PictureType type;
  std::string bytes;
};

// The front cover (or else the first picture) of the ID3v2 tag of the song's
// file, if that is still the file scanned.
std::optional<CoverPicture> ReadCoverPicture(const Song& song);

}  // namespace library

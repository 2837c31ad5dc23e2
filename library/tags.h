// What a song's file tells about it, read with TagLib.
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
  bool lyrics = false;   // the tags hold lyrics
  SongGains gains;
};

// Empty, with `problem` set, for a file that cannot be read or holds no audio
// of the format its extension names. A folder cover is looked for beside
// `listedPath`, where the folder lists the song (a link to `path`, or `path`).
std::optional<SongTags> ReadSongTags(const std::filesystem::path& path,
                                     const std::filesystem::path& listedPath, std::string& problem);

struct CoverPicture {
  PictureType type;
  std::string bytes;
};

// The front cover (or else the first picture) of the song's tags, if that is
// still the file scanned; else a cover.jpg or folder.jpg beside its listed path.
std::optional<CoverPicture> ReadCoverPicture(const Song& song);

// The lyrics of the song's tags as UTF-8 text, timed ones as LRC; empty when
// there are none. ID3v2 SYLT, then USLT; else SYNCEDLYRICS, LYRICS,
// UNSYNCEDLYRICS (Vorbis comments, and MP4's ©lyr as TagLib names it).
std::string ReadTagLyrics(const Song& song);

}  // namespace library

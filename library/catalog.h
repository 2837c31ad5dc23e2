// Songs as a scan finds them and as the catalog stores them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace library {

// Ids travel as JSON numbers, which readers may hold as doubles: keep them
// within the 53 bits a double represents exactly.
inline constexpr uint64_t kMaxId = (uint64_t{1} << 53) - 1;

// Loudness: gains in dB to the ReplayGain reference, peaks linear (1.0 full
// scale); each absent when unknown.
struct SongGains {
  std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
};

struct Song {
  uint64_t id = 0;
  std::string relativePath;    // within the music folder, '/'-separated: what the id is made from
  std::filesystem::path path;  // on disk; chosen by the scan, never by a request
  // Where the folder lists it: for a linked song the link, not `path`, its
  // target. Its lyrics files and folder cover are looked up beside this one.
  std::filesystem::path listedPath;
  uint64_t size = 0;  // of the file when its tags were read: a change means reading them again
  int64_t modifiedNs = 0;
  uint64_t device = 0;  // of the file the scan read: a request is served only from it
  uint64_t inode = 0;
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  int64_t durationMs = 0;
  std::string coverExt;    // "jpg", "png", "gif", "bmp"; empty when the file has no usable picture
  bool hasLyrics = false;  // a lyrics file beside it or lyrics in its tags
  std::string lyricFiles;  // names, sizes and times of its lyrics files: a change means reading it again
  SongGains gains;         // its tags', else as measured for the file scanned
};

// A whole folder's songs in memory, in the order of their relative paths.
struct Catalog {
  std::vector<Song> songs;
  std::unordered_map<uint64_t, size_t> byId;

  const Song* Find(uint64_t id) const;
  void Add(Song song);
};

// Stable ids: FNV-1a of the text, masked to 53 bits, never 0.
uint64_t SongIdFromRelativePath(const std::string& relativePath, int attempt = 0);
uint64_t NameId(const char* kind, const std::string& name);

}  // namespace library

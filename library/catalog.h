// The index of the music folder: built once at start, read-only afterwards, so
// request threads share it without locks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace library {

// Ids travel as JSON numbers, which readers may hold as doubles: keep them
// within the 53 bits a double represents exactly.
inline constexpr uint64_t kMaxId = (uint64_t{1} << 53) - 1;

struct Song {
  uint64_t id = 0;
  std::filesystem::path path;  // on disk; chosen by the scan, never by a request
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  int64_t durationMs = 0;
  std::string coverExt;  // "jpg", "png", "gif", "bmp"; empty when the file has no usable picture

  // Case-folded copies for search. Artists are joined with '\n', which a
  // search word never contains.
  std::string foldedTitle;
  std::string foldedArtists;
  std::string foldedAlbum;
};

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

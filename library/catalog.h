// The index of the music folder: built once at start, read-only afterwards, so
// request threads share it without locks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace library {

// Ids travel as JSON numbers, which readers may hold as doubles: keep them
// within the 53 bits a double represents exactly.
inline constexpr uint64_t kMaxId = (uint64_t{1} << 53) - 1;

struct Song {
  uint64_t id = 0;
  std::string relativePath;    // within the music folder, '/'-separated: what the id is made from
  std::filesystem::path path;  // on disk; chosen by the scan, never by a request
  uint64_t size = 0;           // of the file when its tags were read: a change means reading them again
  int64_t modifiedNs = 0;
  uint64_t device = 0;         // of the file the scan read: a request is served only from it
  uint64_t inode = 0;
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  int64_t durationMs = 0;
  std::string coverExt;  // "jpg", "png", "gif", "bmp"; empty when the file has no usable picture

  // Where its case-folded title, artists and album lie in Catalog::foldedText.
  uint32_t titleAt = 0;
  uint32_t artistsAt = 0;
  uint32_t albumAt = 0;
  uint32_t foldedEnd = 0;
};

struct Catalog {
  std::vector<Song> songs;
  std::unordered_map<uint64_t, size_t> byId;
  // Every song's title, artists and album, case-folded, one song after the
  // other: "title\nartist\nartist\nalbum\0". A search word never holds '\n'
  // or '\0', so a search scans this one text and a hit never spans two fields.
  std::string foldedText;
  std::vector<uint32_t> songStarts;  // titleAt of each song, ascending

  const Song* Find(uint64_t id) const;
  void Add(Song song);  // fills the song's search fields
  std::string_view FoldedTitle(const Song& song) const;
  std::string_view FoldedArtists(const Song& song) const;
  std::string_view FoldedAlbum(const Song& song) const;
};

// Stable ids: FNV-1a of the text, masked to 53 bits, never 0.
uint64_t SongIdFromRelativePath(const std::string& relativePath, int attempt = 0);
uint64_t NameId(const char* kind, const std::string& name);

}  // namespace library

// What a search reads of every song, kept in memory: its id and its
// case-folded title, artists and album. The rest of a song stays in the
// catalog file until a reply needs it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/catalog.h"

namespace library {

// A song's title, artists and album, case-folded, as one text
// "title\nartist\nartist\nalbum". A search word never holds '\n', so a hit
// never spans two fields.
// Where the player, served this folder, puts the songs it downloads (its
// $XDG_MUSIC_DIR/Sonabri): a song there may be a copy of one served already.
inline constexpr std::string_view kDownloadFolder = "Sonabri/";
bool InDownloadFolder(std::string_view relativePath);

struct FoldedSong {
  std::string text;
  uint32_t artistsAt = 0;
  uint32_t albumAt = 0;
};
FoldedSong FoldSong(const Song& song);

struct SearchIndex {
  struct Entry {
    uint64_t id;
    uint32_t titleAt;  // in text; artists and album follow
    uint32_t artistsAt;
    uint32_t albumAt;
    uint32_t end;
    uint32_t titleOrder;  // the song's place when all are sorted by folded title, then id
    bool downloaded;      // in the player's download folder (kDownloadFolder)
    // A download of a song the folder holds elsewhere with the same title,
    // artists and album: served by its id, but neither found nor picked.
    bool twin;
  };
  std::vector<Entry> songs;  // ascending ids, as the word index answers
  // Every song's folded text, each ended by '\0'.
  std::string text;
  std::vector<uint32_t> byTitle;  // places in songs, in title order
  int64_t generation = 0;         // of the catalog file it was read from
  bool wordsIndexed = true;       // whether the file's word index holds every song

  void Add(uint64_t id, std::string_view folded, uint32_t artistsAt, uint32_t albumAt,
           bool downloaded = false);
  // Sets the title order and marks the twins, once all songs are added.
  void OrderTitles();
  std::string_view Title(const Entry& song) const;
  std::string_view Artists(const Entry& song) const;
  std::string_view Album(const Entry& song) const;
};

}  // namespace library

// Song search over the catalog.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "library/live_catalog.h"

namespace library {

struct SearchResult {
  std::vector<Song> songs;  // at most the limit, best first
  size_t matchCount = 0;    // all songs that match
};

// Every word of `keywords` must occur, ignoring case, in the title, an artist
// or the album. Songs whose words occur in the title come first, then those
// found through an artist, then through the album; equal ones by title.
SearchResult SearchSongs(const LiveCatalog& catalog, std::string_view keywords, size_t limit);

// The trigrams the word index is asked for: enough of each word's to cover
// it, none for words shorter than three characters.
std::vector<std::string> CoveringTrigrams(const std::vector<std::string>& words);

}  // namespace library

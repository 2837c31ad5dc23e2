#include "library/search.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "library/text.h"

namespace library {

namespace {

enum FieldRank { kInTitle = 0, kInArtist = 1, kInAlbum = 2, kNowhere = 3 };

bool Contains(const std::string& haystack, const std::string& needle) {
  return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

FieldRank BestField(const Song& song, const std::string& word) {
  if (Contains(song.foldedTitle, word)) return kInTitle;
  if (Contains(song.foldedArtists, word)) return kInArtist;
  if (Contains(song.foldedAlbum, word)) return kInAlbum;
  return kNowhere;
}

struct Match {
  int score;  // sum of the words' field ranks: lower is better
  const Song* song;
};

bool Better(const Match& a, const Match& b) {
  if (a.score != b.score) return a.score < b.score;
  if (a.song->foldedTitle != b.song->foldedTitle) return a.song->foldedTitle < b.song->foldedTitle;
  return a.song->id < b.song->id;
}

}  // namespace

SearchResult SearchSongs(const Catalog& catalog, std::string_view keywords, size_t limit) {
  std::vector<std::string> words = SplitWords(FoldCase(keywords));
  SearchResult result;
  if (words.empty()) return result;

  std::vector<Match> matches;
  for (const Song& song : catalog.songs) {
    int score = 0;
    for (const std::string& word : words) {
      FieldRank rank = BestField(song, word);
      if (rank == kNowhere) {
        score = -1;
        break;
      }
      score += rank;
    }
    if (score >= 0) matches.push_back({score, &song});
  }

  size_t shown = std::min(limit, matches.size());
  std::partial_sort(matches.begin(), matches.begin() + shown, matches.end(), Better);
  result.matchCount = matches.size();
  for (size_t i = 0; i < shown; ++i) result.songs.push_back(matches[i].song);
  return result;
}

}  // namespace library

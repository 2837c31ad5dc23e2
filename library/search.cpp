#include "library/search.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "library/text.h"

namespace library {

namespace {

enum FieldRank { kInTitle = 0, kInArtist = 1, kInAlbum = 2, kNowhere = 3 };

bool Contains(std::string_view haystack, const std::string& needle) {
  return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

FieldRank BestField(const Catalog& catalog, const Song& song, const std::string& word) {
  if (Contains(catalog.FoldedTitle(song), word)) return kInTitle;
  if (Contains(catalog.FoldedArtists(song), word)) return kInArtist;
  if (Contains(catalog.FoldedAlbum(song), word)) return kInAlbum;
  return kNowhere;
}

struct Match {
  int score;  // sum of the words' field ranks: lower is better
  const Song* song;
};

// The song whose folded fields hold the byte at `offset`.
const Song& SongAt(const Catalog& catalog, size_t offset) {
  auto after = std::upper_bound(catalog.songStarts.begin(), catalog.songStarts.end(), offset);
  return catalog.songs[size_t(after - catalog.songStarts.begin()) - 1];
}

// The sum of the words' ranks, or -1 when a word is missing.
int Score(const Catalog& catalog, const Song& song, const std::vector<std::string>& words) {
  int score = 0;
  for (const std::string& word : words) {
    FieldRank rank = BestField(catalog, song, word);
    if (rank == kNowhere) return -1;
    score += rank;
  }
  return score;
}

}  // namespace

SearchResult SearchSongs(const Catalog& catalog, std::string_view keywords, size_t limit) {
  std::vector<std::string> words = SplitWords(FoldCase(keywords));
  SearchResult result;
  if (words.empty()) return result;

  // One pass over all songs' text for the longest word (likely the rarest)
  // finds the candidates; only those are checked for every word.
  const std::string& longest =
      *std::max_element(words.begin(), words.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
  const std::string& text = catalog.foldedText;
  std::vector<Match> matches;
  size_t from = 0;
  while (from < text.size()) {
    const void* hit = memmem(text.data() + from, text.size() - from, longest.data(), longest.size());
    if (!hit) break;
    const Song& song = SongAt(catalog, size_t(static_cast<const char*>(hit) - text.data()));
    int score = Score(catalog, song, words);
    if (score >= 0) matches.push_back({score, &song});
    from = song.foldedEnd + 1;
  }

  auto better = [&catalog](const Match& a, const Match& b) {
    if (a.score != b.score) return a.score < b.score;
    std::string_view titleA = catalog.FoldedTitle(*a.song), titleB = catalog.FoldedTitle(*b.song);
    if (titleA != titleB) return titleA < titleB;
    return a.song->id < b.song->id;
  };
  size_t shown = std::min(limit, matches.size());
  std::partial_sort(matches.begin(), matches.begin() + shown, matches.end(), better);
  result.matchCount = matches.size();
  for (size_t i = 0; i < shown; ++i) result.songs.push_back(matches[i].song);
  return result;
}

}  // namespace library

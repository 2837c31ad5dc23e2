#include "library/search.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "library/text.h"

namespace library {

namespace {

enum FieldRank { kInTitle = 0, kInArtist = 1, kInAlbum = 2, kNowhere = 3 };

// Fields are short: a plain find beats memmem's preparation.
bool Contains(std::string_view haystack, const std::string& needle) {
  return haystack.find(needle) != haystack.npos;
}

FieldRank BestField(const SearchIndex& index, const SearchIndex::Entry& song, const std::string& word) {
  if (Contains(index.Title(song), word)) return kInTitle;
  if (Contains(index.Artists(song), word)) return kInArtist;
  if (Contains(index.Album(song), word)) return kInAlbum;
  return kNowhere;
}

// The sum of the words' field ranks (lower is better), then the song's place
// by title, in one number.
using Match = uint64_t;
Match MakeMatch(int score, const SearchIndex::Entry& song) { return uint64_t(score) << 32 | song.titleOrder; }

// The sum of the words' ranks, or -1 when a word is missing.
int Score(const SearchIndex& index, const SearchIndex::Entry& song, const std::vector<std::string>& words) {
  int score = 0;
  for (const std::string& word : words) {
    FieldRank rank = BestField(index, song, word);
    if (rank == kNowhere) return -1;
    score += rank;
  }
  return score;
}

void Consider(const SearchIndex& index, size_t song, const std::vector<std::string>& words,
              std::vector<Match>& matches) {
  int score = Score(index, index.songs[song], words);
  if (score >= 0) matches.push_back(MakeMatch(score, index.songs[song]));
}

// The songs the word index names: each is checked against its own text,
// which also tries the words too short for the index.
void MatchCandidates(const SearchIndex& index, const std::vector<uint64_t>& candidates,
                     const std::vector<std::string>& words, std::vector<Match>& matches) {
  size_t at = 0;  // both ascend by id
  for (uint64_t id : candidates) {
    while (at < index.songs.size() && index.songs[at].id < id) ++at;
    if (at == index.songs.size()) break;
    if (index.songs[at].id == id) Consider(index, at, words, matches);
  }
}

// Every word shorter than a trigram, or the word index not built yet: one pass
// over all songs' text for the longest word finds the candidates.
void MatchAll(const SearchIndex& index, const std::vector<std::string>& words, std::vector<Match>& matches) {
  const std::string& longest =
      *std::max_element(words.begin(), words.end(), [](auto& a, auto& b) { return a.size() < b.size(); });
  const std::string& text = index.text;
  size_t song = 0;  // hits come in order: the song of each is found walking on
  while (song < index.songs.size()) {
    size_t from = index.songs[song].titleAt;
    const void* hit = memmem(text.data() + from, text.size() - from, longest.data(), longest.size());
    if (!hit) break;
    size_t at = size_t(static_cast<const char*>(hit) - text.data());
    while (index.songs[song].end < at) ++song;
    Consider(index, song, words, matches);
    ++song;
  }
}

size_t CharacterCount(const std::string& word) {
  return size_t(std::count_if(word.begin(), word.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> CoveringTrigrams(const std::vector<std::string>& words) {
  std::vector<std::string> trigrams;
  for (const std::string& word : words) {
    // The index splits its text as UTF-8; a word that is not cannot be split alike.
    if (CharacterCount(word) < 3 || !IsValidUtf8(word)) continue;
    std::vector<size_t> starts;
    for (size_t i = 0; i < word.size(); ++i) {
      if ((word[i] & 0xC0) != 0x80) starts.push_back(i);
    }
    starts.push_back(word.size());
    size_t last = starts.size() - 4;  // the start of the final trigram
    for (size_t k = 0;; k = std::min(k + 3, last)) {
      std::string trigram = word.substr(starts[k], starts[k + 3] - starts[k]);
      if (std::find(trigrams.begin(), trigrams.end(), trigram) == trigrams.end()) trigrams.push_back(trigram);
      if (k == last) break;
    }
  }
  return trigrams;
}

SearchResult SearchSongs(const LiveCatalog& catalog, std::string_view keywords, size_t limit) {
  std::vector<std::string> words = SplitWords(FoldCase(keywords));
  SearchResult result;
  if (words.empty()) return result;

  std::shared_ptr<const SearchIndex> index = catalog.Index();
  std::vector<Match> matches;
  std::vector<std::string> trigrams = CoveringTrigrams(words);
  if (trigrams.empty() || !index->wordsIndexed)
    MatchAll(*index, words, matches);
  else
    MatchCandidates(*index, catalog.store().HoldingTrigrams(trigrams), words, matches);

  size_t shown = std::min(limit, matches.size());
  std::partial_sort(matches.begin(), matches.begin() + shown, matches.end());
  result.matchCount = matches.size();
  std::vector<uint64_t> ids;
  for (size_t i = 0; i < shown; ++i) ids.push_back(index->songs[index->byTitle[uint32_t(matches[i])]].id);
  result.songs = catalog.store().FindAll(ids);
  return result;
}

}  // namespace library

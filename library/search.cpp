#include "library/search.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "library/text.h"

namespace library {

namespace {

enum FieldRank { kInTitle = 0, kInArtist = 1, kInAlbum = 2, kNowhere = 3 };

// The song's text is "title\nartists\nalbum" and a word never holds '\n', so
// the field of its first hit is the best field it is in: one find answers both
// whether the word is there and where.
FieldRank FieldAt(const SearchIndex::Entry& song, size_t at) {
  if (at < song.artistsAt) return kInTitle;
  return at < song.albumAt ? kInArtist : kInAlbum;
}

FieldRank BestField(const SearchIndex& index, const SearchIndex::Entry& song, const std::string& word) {
  std::string_view text = std::string_view(index.text).substr(song.titleAt, song.end - song.titleAt);
  size_t hit = text.find(word);
  return hit == text.npos ? kNowhere : FieldAt(song, song.titleAt + hit);
}

// The sum of the words' field ranks (lower is better), then the song's place
// by title, in one number.
using Match = uint64_t;
Match MakeMatch(int score, const SearchIndex::Entry& song) { return uint64_t(score) << 32 | song.titleOrder; }

// The sum of the words' ranks, or -1 when a word is missing. The rank of
// `known`, when given, is already known.
int Score(const SearchIndex& index, const SearchIndex::Entry& song, const std::vector<std::string>& words,
          const std::string* known = nullptr, FieldRank knownRank = kNowhere) {
  int score = 0;
  for (const std::string& word : words) {
    FieldRank rank = &word == known ? knownRank : BestField(index, song, word);
    if (rank == kNowhere) return -1;
    score += rank;
  }
  return score;
}

void Consider(const SearchIndex& index, size_t song, const std::vector<std::string>& words,
              std::vector<Match>& matches, const std::string* known = nullptr,
              FieldRank knownRank = kNowhere) {
  if (index.songs[song].twin) return;
  int score = Score(index, index.songs[song], words, known, knownRank);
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

// One pass over all songs' text for `walked` finds the candidates.
void MatchAll(const SearchIndex& index, const std::string& walked, const std::vector<std::string>& words,
              std::vector<Match>& matches) {
  const std::string& text = index.text;
  size_t song = 0;  // hits come in order: the song of each is found walking on
  while (song < index.songs.size()) {
    size_t from = index.songs[song].titleAt;
    const void* hit = memmem(text.data() + from, text.size() - from, walked.data(), walked.size());
    if (!hit) break;
    size_t at = size_t(static_cast<const char*>(hit) - text.data());
    while (index.songs[song].end < at) ++song;
    // The walk starts at this song or before it: `at` is its first hit.
    Consider(index, song, words, matches, &walked, FieldAt(index.songs[song], at));
    ++song;
  }
}

// How many of an even sample of songs hold `word`: enough to tell a word in
// nearly every song from a rare one, for the price of a few hundred finds.
constexpr size_t kSampledSongs = 256;
size_t SampledHolders(const SearchIndex& index, const std::string& word) {
  size_t step = std::max<size_t>(1, index.songs.size() / kSampledSongs), holders = 0;
  for (size_t i = 0; i < index.songs.size(); i += step) {
    if (BestField(index, index.songs[i], word) != kNowhere) ++holders;
  }
  return holders;
}

size_t CharacterCount(const std::string& word);

// Past this share of the sample, a word is common: the word index would name
// most of the catalog, and reading that many ids from the file costs more than
// a walk over the text in memory.
constexpr size_t kCommonInSample = kSampledSongs / 32;

struct SearchPlan {
  const std::string* walked = nullptr;  // the word to walk the text for
  bool useWordIndex = false;
};

// The word index helps only when a word it covers (three characters or more)
// is rare; otherwise the text is walked for the rarest word, the longest of
// equals (fewer false hits).
SearchPlan PlanSearch(const SearchIndex& index, const std::vector<std::string>& words) {
  SearchPlan plan;
  size_t fewest = SIZE_MAX, fewestIndexed = SIZE_MAX;
  for (const std::string& word : words) {
    size_t holders = SampledHolders(index, word);
    if (holders < fewest || (holders == fewest && word.size() > plan.walked->size()))
      plan.walked = &word, fewest = holders;
    if (CharacterCount(word) >= 3) fewestIndexed = std::min(fewestIndexed, holders);
  }
  plan.useWordIndex = index.wordsIndexed && fewestIndexed < kCommonInSample;
  return plan;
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
  SearchPlan plan = PlanSearch(*index, words);
  if (plan.useWordIndex)
    MatchCandidates(*index, catalog.store().HoldingTrigrams(CoveringTrigrams(words)), words, matches);
  else
    MatchAll(*index, *plan.walked, words, matches);

  size_t shown = std::min(limit, matches.size());
  std::partial_sort(matches.begin(), matches.begin() + shown, matches.end());
  result.matchCount = matches.size();
  std::vector<uint64_t> ids;
  for (size_t i = 0; i < shown; ++i) ids.push_back(index->songs[index->byTitle[uint32_t(matches[i])]].id);
  result.songs = catalog.store().FindAll(ids);
  return result;
}

}  // namespace library

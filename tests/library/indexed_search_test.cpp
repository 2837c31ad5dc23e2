// Searches answered through the word index give what a plain pass over every
// song gives: the same songs, in the same order, the same count.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "library/search.h"
#include "library/text.h"

namespace library_test {
namespace {

// Several words lie inside others, such as "夜" in "雨夜", "rain" in "(rain)" and "e" in "Love", so
// matches in the middle of a word are tried too. Those with quotes, stars or brackets could be
// mistaken for search syntax.
const char* kWords[] = {"夜",    "雨夜",   "城市", "林小雨", "星空之下", "Love",  "rain",
                        "NIGHT", "Été",    "ÜBER", "straße", "ΣΟΦΙΑ",    "Ночь",  "ar",
                        "e",     "lalala", "a\"b", "AND",    "x*y",      "(rain)"};

std::string Phrase(std::mt19937& random, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (!text.empty()) text += ' ';
    // A plain remainder is used because the standard fixes the numbers mt19937 gives but not those
    // of its distributions, so one seed gives the same catalog everywhere.
    text += kWords[random() % std::size(kWords)];
  }
  return text;
}

// The id comes from the path, so `n` must differ between the songs of a catalog. The album has
// zero to two words, which leaves some songs without one.
library::Song MakeSong(std::mt19937& random, int n) {
  library::Song song;
  song.relativePath = "song " + std::to_string(n) + ".mp3";
  song.id = library::SongIdFromRelativePath(song.relativePath);
  song.title = Phrase(random, 1 + int(random() % 3));
  song.artists = {Phrase(random, 1)};
  if (random() % 4 == 0) song.artists.push_back(Phrase(random, 2));
  song.album = Phrase(random, int(random() % 3));
  return song;
}

library::Catalog MakeCatalog(int songs, unsigned seed) {
  std::mt19937 random(seed);
  library::Catalog catalog;
  for (int i = 0; i < songs; ++i) catalog.Add(MakeSong(random, i));
  return catalog;
}

// The plain pass: every song, every word, every field.
std::pair<std::vector<uint64_t>, size_t> EverySongChecked(const library::Catalog& catalog,
                                                          const std::string& keywords, size_t limit) {
  std::vector<std::string> words = library::SplitWords(library::FoldCase(keywords));
  struct Hit {
    int score;
    std::string title;
    uint64_t id;
  };
  std::vector<Hit> hits;
  for (const library::Song& song : catalog.songs) {
    std::string title = library::FoldCase(song.title), album = library::FoldCase(song.album);
    int score = 0;
    // Every word must be found somewhere. Each adds 0 if in the title, else 1 if in an artist,
    // else 2 if in the album. With "love rain", a song with love in its title and rain only in its
    // album scores 2. A word found nowhere sets -1 and drops the song.
    for (const std::string& word : words) {
      bool inArtist = std::any_of(song.artists.begin(), song.artists.end(), [&](const std::string& artist) {
        return library::FoldCase(artist).find(word) != std::string::npos;
      });
      if (title.find(word) != std::string::npos) continue;
      if (inArtist) {
        score += 1;
      } else if (album.find(word) != std::string::npos) {
        score += 2;
      } else {
        score = -1;
        break;
      }
    }
    if (score >= 0) hits.push_back({score, title, song.id});
  }
  // Lower scores come first, then the folded title. The id breaks the last ties, so there is one
  // right order and the lists can be compared exactly.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return std::tie(a.score, a.title, a.id) < std::tie(b.score, b.title, b.id);
  });
  std::vector<uint64_t> ids;
  for (size_t i = 0; i < hits.size() && i < limit; ++i) ids.push_back(hits[i].id);
  // The count is of all matches, also those cut off by the limit.
  return {ids, hits.size()};
}

// Brings the real search into the same shape as the plain pass, ids in order and the full count,
// so that one comparison covers both.
std::pair<std::vector<uint64_t>, size_t> Indexed(const library::LiveCatalog& catalog,
                                                 const std::string& keywords, size_t limit) {
  library::SearchResult result = library::SearchSongs(catalog, keywords, limit);
  std::vector<uint64_t> ids;
  for (const library::Song& song : result.songs) ids.push_back(song.id);
  return {ids, result.matchCount};
}

const char* kQueries[] = {
    "e",         "ar",        "ar e",  // every word too short for the index
    "love",      "LOVE RAIN", "night ar",
    "lalala e",  // long words, alone and with short ones
    "夜",        "城市",      "雨夜",
    "林小雨",    "小雨 夜",   "星空之下 love",  // Chinese, one to four characters
    "été",       "ÉTÉ",       "über",
    "STRASSE",   "straße",    "σοφια",
    "ΣΟΦΙΑ",     "ночь",  // case beyond ASCII
    "xylophone", "qq",        "love xylophone",
    "夜夜夜",  // nothing matches
    "a\"b",      "\"",        "and",
    "x*y",       "(rain)",    "rain)",
    "love*",     "NOT love",  // the index's own syntax
};

TEST(IndexedSearchTest, GivesWhatAPassOverEverySongGives) {
  library::Catalog songs = MakeCatalog(400, 3);
  std::shared_ptr<library::LiveCatalog> catalog = library::LiveCatalogOf(songs);
  for (const char* query : kQueries) {
    // The limit of 5 tests which songs come first when the list is cut, and 1000 is more than the
    // 400 songs, so it tests the whole list.
    for (size_t limit : {size_t(5), size_t(1000)}) {
      auto expected = EverySongChecked(songs, query, limit);
      EXPECT_EQ(Indexed(*catalog, query, limit), expected) << query << " limit " << limit;
    }
  }
  // Not every query may come out empty, or the comparison proves little.
  EXPECT_GT(EverySongChecked(songs, "love", 1000).second, 20u);
  EXPECT_GT(EverySongChecked(songs, "林小雨 e", 1000).second, 5u);
}

// Numbered artists and albums put one word of a query in every song: such
// queries walk the text for their rarest word instead of asking the word index.
TEST(IndexedSearchTest, AWordInEverySongGivesWhatAPassOverEverySongGives) {
  std::mt19937 random(5);
  library::Catalog songs;
  for (int i = 0; i < 3000; ++i) {
    library::Song song = MakeSong(random, i);
    // Replaces the random artist, so "artist" is in every song. A number is found inside longer
    // ones: 19 of the 100 artist numbers contain a 5, so "Artist 5" matches at least 570 of the
    // 3000 songs.
    song.artists = {"Artist " + std::to_string(i % 100)};
    // Each album is either "Live" or "Album", and the titles hold neither word, so "album live"
    // joins two frequent words that no song has together and must find nothing.
    song.album = i % 7 == 0 ? "Live " + std::to_string(i % 50) : "Album " + std::to_string(i % 300);
    songs.Add(std::move(song));
  }
  std::shared_ptr<library::LiveCatalog> catalog = library::LiveCatalogOf(songs);
  for (const char* query :
       {"Artist 5", "album 20", "artist", "ARTIST 7 love", "live 1", "album live", "7 rain"}) {
    for (size_t limit : {size_t(12), size_t(5000)}) {
      EXPECT_EQ(Indexed(*catalog, query, limit), EverySongChecked(songs, query, limit))
          << query << " limit " << limit;
    }
  }
  EXPECT_GT(EverySongChecked(songs, "Artist 5", 5000).second, 100u);
}

TEST(IndexedSearchTest, SongsStoredBeforeTheirWordsAreFoundBeforeAndAfter) {
  library::Catalog songs = MakeCatalog(300, 7);
  std::shared_ptr<library::CatalogStore> store = library::CatalogStore::InMemory();
  // Held back before the songs are stored, so the store has songs but no word index. The assertion
  // on wordsIndexed below makes sure the first round of searches really runs in that state.
  store->SuspendWords();
  library::FolderChanges all;
  // Every song given as newly read, with none gone, fills the empty store like a first scan.
  all.read = songs.songs;
  auto fail = [](const std::string& text) { ADD_FAILURE() << text; };
  ASSERT_TRUE(store->Apply(all, fail));
  library::LiveCatalog catalog(store);
  ASSERT_FALSE(catalog.Index()->wordsIndexed);
  for (const char* query : {"love", "林小雨 e", "ΣΟΦΙΑ"})
    EXPECT_EQ(Indexed(catalog, query, 1000), EverySongChecked(songs, query, 1000))
        << query << ", not indexed yet";
  ASSERT_TRUE(store->BuildWords(fail));
  // The same catalog object is refreshed, not made anew, so the step from unindexed to indexed is
  // seen through one that has already answered searches.
  catalog.Refresh();
  ASSERT_TRUE(catalog.Index()->wordsIndexed);
  // "lov" is exactly one trigram, so the songs the index holds for it must be as many as the plain
  // pass finds.
  EXPECT_EQ(store->HoldingTrigrams({"lov"}).size(), EverySongChecked(songs, "lov", 1000).second);
  for (const char* query : {"love", "林小雨 e", "ΣΟΦΙΑ"})
    EXPECT_EQ(Indexed(catalog, query, 1000), EverySongChecked(songs, query, 1000)) << query;
}

TEST(IndexedSearchTest, FollowsSongsAddedRetaggedAndRemoved) {
  library::Catalog before = MakeCatalog(200, 5);
  std::shared_ptr<library::LiveCatalog> catalog = library::LiveCatalogOf(before);

  std::mt19937 random(9);
  library::FolderChanges changes;
  library::Catalog after;
  // Of the 200 songs, 40 are removed, 40 retagged and 120 left alone, and the last stay out of
  // `changes`. With the 30 new ones below, 190 are expected.
  for (size_t i = 0; i < before.songs.size(); ++i) {
    library::Song song = before.songs[i];
    if (i % 5 == 0) {
      changes.gone.push_back(song.id);
      continue;
    }
    if (i % 5 == 1) {
      // The path and so the id stay the same, so this must replace the stored song. The count of
      // songs below would show a second copy.
      song.title = "Retagged " + Phrase(random, 2);
      changes.read.push_back(song);
    }
    after.Add(song);
  }
  for (int i = 0; i < 30; ++i) {
    // Numbers from 1000 keep the new paths apart from the 0 to 199 already used.
    library::Song song = MakeSong(random, 1000 + i);
    changes.read.push_back(song);
    after.Add(song);
  }
  ASSERT_TRUE(catalog->store().Apply(changes, [](const std::string& text) { ADD_FAILURE() << text; }));
  catalog->Refresh();
  EXPECT_EQ(catalog->Index()->songs.size(), after.songs.size());
  // "retagged" is found only through the changed titles, while the other words also occur in
  // removed songs and old titles, which must no longer match.
  for (const char* query : {"retagged", "love", "林小雨", "夜", "ΣΟΦΙΑ ar"}) {
    EXPECT_EQ(Indexed(*catalog, query, 1000), EverySongChecked(after, query, 1000)) << query;
  }
}

}  // namespace
}  // namespace library_test

// The committed demo songs are what the out-of-the-box run promises.
#include <gtest/gtest.h>

#include "library/lyric_files.h"
#include "library/scan.h"
#include "library/search.h"

namespace library_test {
namespace {

namespace fs = std::filesystem;

TEST(DemoSongsTest, AreShortTaggedWithCoversAndShareKeywords) {
  fs::path folder = fs::path(SONABRI_SOURCE_DIR) / "demo" / "music";
  // The scan's warnings are collected so that a demo file it complains about fails the test, even
  // if the scan as a whole succeeds.
  std::vector<std::string> warnings;
  std::string error;
  std::optional<library::Catalog> catalog = library::ScanMusicFolder(
      folder, [&](const std::string& text) { warnings.push_back(text); }, error);
  ASSERT_TRUE(catalog) << error;
  EXPECT_TRUE(warnings.empty());
  EXPECT_GE(catalog->songs.size(), 12u);
  EXPECT_LE(catalog->songs.size(), 16u);

  uintmax_t bytes = 0;
  // These need just one song each to become true, unlike the checks in the loop that every song
  // must pass.
  bool twoArtists = false, longTitle = false, synced = false, translated = false;
  for (const library::Song& song : catalog->songs) {
    bytes += fs::file_size(song.path);
    EXPECT_GE(song.durationMs, 10000) << song.title;
    EXPECT_LE(song.durationMs, 30000) << song.title;
    EXPECT_FALSE(song.coverExt.empty()) << song.title << " has no cover";
    EXPECT_FALSE(song.artists.empty()) << song.title;
    EXPECT_FALSE(song.album.empty()) << song.title;
    twoArtists = twoArtists || song.artists.size() == 2;
    // size() counts bytes, not characters: a Chinese character takes three in UTF-8, so 21 of them
    // (63 bytes) are enough.
    longTitle = longTitle || song.title.size() > 60;
    if (!song.hasLyrics) continue;
    library::SongLyrics lyrics = library::FindSongLyrics(song);
    // A time stamp within the fourth second, such as [00:03.50], is taken as the sign of synced
    // lyrics.
    synced = synced || lyrics.lyric.find("[00:03.") != std::string::npos;
    translated = translated || !lyrics.translation.empty();
  }
  // The limit of 3 MiB is for all the songs together.
  EXPECT_LT(bytes, 3u * 1024 * 1024);
  EXPECT_TRUE(twoArtists);
  EXPECT_TRUE(longTitle);
  EXPECT_TRUE(synced) << "no demo song has synced lyrics";
  EXPECT_TRUE(translated) << "no demo song has a translation";
  std::shared_ptr<library::LiveCatalog> live = library::LiveCatalogOf(*catalog);
  // Each keyword must find at least three songs, so a first search shows a list.
  for (const char* keyword : {"夜", "love"}) {
    EXPECT_GE(library::SearchSongs(*live, keyword, 12).songs.size(), 3u) << keyword;
  }
}

}  // namespace
}  // namespace library_test

// sonabri-library: scan rate over 1,000 tagged MP3 files, search time over a
// catalog of 10,000 songs, and heap memory per song of a catalog kept in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "library/scan.h"
#include "library/search.h"

namespace fs = std::filesystem;

namespace {

// Builds made-up music collections from these words and artists and times the library on them. The
// scan benchmark reads real tagged files from a temporary folder, while the search and memory
// benchmarks fill a Catalog directly and turn it into a LiveCatalog. The random generators have
// fixed seeds, so runs work on the same songs and can be compared. Collections are built outside
// the timed loops, except in the memory benchmark, whose result is a counter and not its time.
const char* kWords[] = {"夜",    "雨",    "风",    "星空",  "海",   "春",   "远方",
                        "城市",  "love",  "rain",  "night", "song", "blue", "summer",
                        "heart", "dream", "river", "light", "home", "road"};
const char* kArtists[] = {"林小雨",          "陈默",   "周晓晴",   "Amber Lane", "Nora Finch",
                          "The Paper Boats", "王菲菲", "Lovelace", "Zoë",        "Night Owls"};

// Joins words with single spaces; a word can come up twice, and a count of zero gives an empty
// text. It advances the caller's generator, so adding or moving a call changes all songs made
// after it.
std::string Phrase(std::mt19937& random, int words) {
  std::string text;
  for (int i = 0; i < words; ++i) {
    if (!text.empty()) text += ' ';
    text += kWords[random() % std::size(kWords)];
  }
  return text;
}

// Songs as a scan would index them, without files behind them.
library::Catalog MakeCatalog(int songs) {
  std::mt19937 random(7);
  library::Catalog catalog;
  for (int i = 0; i < songs; ++i) {
    library::Song song;
    // The number keeps titles apart when the words repeat, and with them the path and the id
    // computed from it below.
    song.title = Phrase(random, 1 + int(random() % 4)) + " " + std::to_string(i);
    song.artists = {kArtists[random() % std::size(kArtists)]};
    // About one song in ten gets a second artist, which can be the same name again.
    if (random() % 10 == 0) song.artists.push_back(kArtists[random() % std::size(kArtists)]);
    song.album = Phrase(random, 1 + int(random() % 2));
    song.path = "/home/listener/Music/" + song.artists[0] + "/" + song.album + "/" + song.title + ".mp3";
    song.id = library::SongIdFromRelativePath(song.path.string());
    // From 180,000 to 299,999 ms, three to just under five minutes.
    song.durationMs = 180000 + int(random() % 120000);
    song.coverExt = "jpg";
    catalog.Add(std::move(song));
  }
  return catalog;
}

void WriteTaggedMp3(const fs::path& path, std::mt19937& random, int index) {
  // 144 * 128,000 / 44,100 is 417.96, cut to 417 bytes for a frame without padding. Everything
  // after the four header bytes stays zero.
  std::string frame(417, '\0');  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono
  frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0xC0);
  {
    std::ofstream out(path, std::ios::binary);
    // A frame holds 1,152 samples, so 38 of them last 0.99 s. The enclosing block closes the
    // stream, so the data is on file before TagLib opens it.
    for (int i = 0; i < 38 * 3; ++i) out << frame;  // three seconds
  }
  TagLib::MPEG::File file(path.c_str());
  // true creates the tag, as the new file has none and the pointer would otherwise be null.
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  tag->setTitle(TagLib::String(Phrase(random, 3) + " " + std::to_string(index), TagLib::String::UTF8));
  tag->setArtist(TagLib::String(kArtists[random() % std::size(kArtists)], TagLib::String::UTF8));
  tag->setAlbum(TagLib::String(Phrase(random, 2), TagLib::String::UTF8));
  // addFrame hands the frame to the tag, which deletes it, so it must not be deleted here.
  auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
  picture->setMimeType("image/jpeg");
  picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  // A JPEG start marker and 20,000 filler bytes. The filler is the index cut to one byte, so songs
  // 0 and 256 have equal covers.
  std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(20000, char(index));
  picture->setPicture(TagLib::ByteVector(jpeg.data(), unsigned(jpeg.size())));
  tag->addFrame(picture);
  file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
}

// 1,000 files in 20 folders, made once per run and removed at exit.
const fs::path& ThousandFileFolder() {
  static fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "sonabri-library-bench-XXXXXX").string();
    // mkdtemp writes the real name over the X characters, so pattern is the folder's path from
    // here on.
    if (!mkdtemp(pattern.data())) std::abort();
    std::mt19937 random(11);
    for (int i = 0; i < 1000; ++i) {
      // Song 43 goes to "album 3"; each folder gets 50 files.
      fs::path dir = fs::path(pattern) / ("album " + std::to_string(i % 20));
      fs::create_directories(dir);
      WriteTaggedMp3(dir / (std::to_string(i) + ".mp3"), random, i);
    }
    return fs::path(pattern);
  }();
  // Built after folder and therefore destroyed before it, so the path is still valid when the
  // destructor removes the files.
  static struct Cleanup {
    ~Cleanup() { fs::remove_all(folder); }
  } cleanup;
  return folder;
}

void BM_ScanThousandFiles(benchmark::State& state) {
  const fs::path& folder = ThousandFileFolder();
  size_t songs = 0;
  for (auto _ : state) {
    std::string error;
    std::optional<library::Catalog> catalog = library::ScanMusicFolder(
        folder, [](const std::string&) {}, error);
    // A failed scan counts as 0 songs and so fails the check after the loop, which sees the last
    // iteration.
    songs = catalog ? catalog->songs.size() : 0;
    benchmark::DoNotOptimize(catalog);
  }
  if (songs != 1000) state.SkipWithError("the scan did not index 1,000 songs");
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_ScanThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Search(benchmark::State& state, const char* keywords) {
  // Static, so the five queries share one catalog and repeated calls by the benchmark library do
  // not rebuild it.
  static const std::shared_ptr<library::LiveCatalog> catalog = library::LiveCatalogOf(MakeCatalog(10000));
  size_t matches = 0;
  for (auto _ : state) {
    library::SearchResult result = library::SearchSongs(*catalog, keywords, 12);
    matches = result.matchCount;
    benchmark::DoNotOptimize(result);
  }
  state.counters["matches"] = double(matches);
}
BENCHMARK_CAPTURE(BM_Search, common_word, "love")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, chinese, "夜")->Unit(benchmark::kMicrosecond);
// The word list has "love" in lower case, so this query differs from it in case.
BENCHMARK_CAPTURE(BM_Search, two_words, "LOVE rain")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, artist_and_word, "林小雨 night")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, no_match, "xylophone")->Unit(benchmark::kMicrosecond);

// A collection whose artists and albums are numbered ("Artist 17", "Album 203"):
// one word of such a query is in nearly every song.
library::Catalog MakeNumberedCatalog(int songs) {
  std::mt19937 random(11);
  library::Catalog catalog;
  for (int i = 0; i < songs; ++i) {
    library::Song song;
    song.title = Phrase(random, 1 + int(random() % 4));
    // Artists repeat every 1,000 songs and albums every 5,000: song 5,017 is by "Artist 17" on
    // "Album 17". With 50,000 songs, an artist has 50 and an album 10.
    song.artists = {"Artist " + std::to_string(i % 1000)};
    song.album = "Album " + std::to_string(i % 5000);
    song.path = "/music/" + std::to_string(i) + ".mp3";
    song.id = library::SongIdFromRelativePath(song.path.string());
    song.durationMs = 200000;
    catalog.Add(std::move(song));
  }
  return catalog;
}

void BM_SearchNumbered(benchmark::State& state, const char* keywords) {
  static std::map<int64_t, std::shared_ptr<library::LiveCatalog>> catalogs;
  // A reference into the map, so the catalog made below is kept for later queries of the same
  // size.
  auto& catalog = catalogs[state.range(0)];
  if (!catalog) catalog = library::LiveCatalogOf(MakeNumberedCatalog(int(state.range(0))));
  size_t matches = 0;
  for (auto _ : state) {
    library::SearchResult result = library::SearchSongs(*catalog, keywords, 30);
    matches = result.matchCount;
    benchmark::DoNotOptimize(result);
  }
  state.counters["matches"] = double(matches);
}
#define NUMBERED_QUERY(name, keywords) \
  BENCHMARK_CAPTURE(BM_SearchNumbered, name, keywords)->Arg(50000)->Arg(200000)->Unit(benchmark::kMicrosecond)
NUMBERED_QUERY(artist_5, "Artist 5");
NUMBERED_QUERY(album_20, "Album 20");
NUMBERED_QUERY(artist_word, "artist");
NUMBERED_QUERY(artist_and_title_word, "Artist 7 love");
NUMBERED_QUERY(title_word, "night");
NUMBERED_QUERY(no_match, "xylophone");

void BM_MemoryPerSong(benchmark::State& state) {
  size_t bytesPerSong = 0;
  for (auto _ : state) {
    library::Catalog songs = MakeCatalog(10000);
    // Read after the source songs exist, so they are not counted; they also outlive the second
    // reading, so freeing them cannot lower the difference.
    size_t before = mallinfo2().uordblks;
    std::shared_ptr<library::LiveCatalog> catalog = library::LiveCatalogOf(songs);
    bytesPerSong = (mallinfo2().uordblks - before) / songs.songs.size();
    benchmark::DoNotOptimize(catalog);
  }
  state.counters["heap_bytes_per_song"] = double(bytesPerSong);
}
BENCHMARK(BM_MemoryPerSong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

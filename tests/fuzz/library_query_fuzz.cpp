// Feeds any bytes to the music service's request readers and its search. The
// first byte picks the reader; the rest is the query value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "library/catalog.h"
#include "library/request_params.h"
#include "library/search.h"

namespace {

// Built on the first call and then kept, so that every input searches the same five songs, ids 1
// to 5.
const library::LiveCatalog& SmallCatalog() {
  static const std::shared_ptr<library::LiveCatalog> catalog = [] {
    library::Catalog c;
    const char* titles[] = {"夜空", "Love Song", "ÄÖÜ straße", "Ночь", "a b c"};
    uint64_t id = 1;
    for (const char* title : titles) {
      library::Song song;
      song.id = id++;
      song.title = title;
      song.artists = {"林", "Anna"};
      song.album = "Night";
      c.Add(song);
    }
    return library::LiveCatalogOf(c);
  }();
  return *catalog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is the selector, so an empty input has nothing to pick with. One byte alone
  // gives the reader an empty text.
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      library::ParseSongId(text);
      break;
    case 1:
      library::ParseIdList(text);
      break;
    case 2:
      library::ParseMediaId(text);
      break;
    case 3:
      library::ParseCoverName(text);
      break;
    case 4:
      library::ParseLimit(text);
      break;
    case 5: {
      std::string host;
      library::CheckHost(text, "127.0.0.1", 4917, host);
      break;
    }
    // Only remainder 6 gets here: byte 13 searches, while byte 12 gives 5 and checks a host.
    default: {
      library::SearchResult result = library::SearchSongs(SmallCatalog(), text, 100);
      // A result can't list more songs than it counted as matches; the trap makes the fuzzer
      // report that as a crash.
      if (result.songs.size() > result.matchCount) __builtin_trap();
    }
  }
  return 0;
}

// The catalog kept in an SQLite file between starts, so a start serves at once
// and a rescan reads the tags only of files that changed. Requests read songs
// from it by id, and the words of a search from its trigram index.
#pragma once
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/catalog.h"
#include "library/scan.h"
#include "library/search_index.h"

namespace library {

// $XDG_CACHE_HOME/sonabri-library/ (else ~/.cache/...), one file per music folder.
std::filesystem::path DefaultCatalogFile(const std::filesystem::path& musicFolder);

class CatalogStore {
 public:
  // Opens or creates the file. A file that is not ours or is damaged is set
  // aside and a new one made; when none can be written the catalog is kept in
  // memory only. Each case is told to `warn`.
  static std::unique_ptr<CatalogStore> Open(const std::filesystem::path& file, const WarningSink& warn);
  static std::unique_ptr<CatalogStore> InMemory();
  ~CatalogStore();

  // All of these may be called from any thread.
  std::shared_ptr<const SearchIndex> ReadIndex();
  std::optional<Song> Find(uint64_t id);
  // The songs of `ids` still stored, in that order.
  std::vector<Song> FindAll(const std::vector<uint64_t>& ids);
  // The song the folder lists at this absolute path (its folder's absolute form joined with its
  // relative path), found in the catalog alone: nothing on disk is looked at.
  std::optional<Song> FindListed(const std::string& listedPath);
  // Ids of the songs whose folded text holds every trigram of `trigrams`
  // (ascending); a superset of the songs holding the words they came from.
  std::vector<uint64_t> HoldingTrigrams(const std::vector<std::string>& trigrams);
  KnownFiles Files();
  // Bumped by every change, whichever service sharing the file made it.
  int64_t Generation();

  // False, with a warning, if it cannot. When the file takes no more (a full
  // or read-only disk), its songs are copied into memory, with one warning,
  // and this and every later change are kept there.
  bool Apply(const FolderChanges& changes, const WarningSink& warn);
  // A first scan is stored faster without its words: while no song is stored
  // the word index may be left behind, then built in one go.
  void SuspendWords();
  bool BuildWords(const WarningSink& warn);
  // Loudness measured for files whose tags carry no gain: the next song with
  // neither a tag's gain nor a measure of its file as it is now, and that
  // measure stored (gain in dB to the ReplayGain reference, linear peak;
  // none: it could not be measured, so it is not tried again until the file changes).
  std::optional<Song> NextUnmeasured();
  bool StoreMeasured(const Song& song, std::optional<double> gainDb, std::optional<double> peak);

  // From any thread, at exit: a change being stored is rolled back at once.
  void Interrupt();

  bool inMemory();

 private:
  class Lease;
  CatalogStore(std::filesystem::path file, sqlite3* db, bool inMemory);
  sqlite3* Acquire();
  void Release(sqlite3* db);
  // False if the file could not even be read.
  bool KeepInMemory(const std::string& problem, const WarningSink& warn);

  std::filesystem::path file_;
  // Connections not in use. A file is read through one connection per
  // thread at a time; a catalog in memory has just one, taken in turn.
  std::mutex mutex_;
  bool inMemory_;
  sqlite3* kept_ = nullptr;  // the catalog in memory once the file took no more
  std::condition_variable released_;
  std::vector<sqlite3*> idle_;
  std::vector<sqlite3*> all_;
};

}  // namespace library

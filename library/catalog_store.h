// The catalog kept between starts in an SQLite file, so a start serves at once
// and a rescan reads the tags only of files that changed.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "library/catalog.h"
#include "library/scan.h"

namespace library {

// $XDG_CACHE_HOME/sonabri-library/ (else ~/.cache/...), one file per music folder.
std::filesystem::path DefaultCatalogFile(const std::filesystem::path& musicFolder);

class CatalogStore {
 public:
  // Opens or creates the file. A file that is not ours or is damaged is set
  // aside and a new one made; when none can be written the catalog is kept in
  // memory only. Each case is told to `warn`.
  static std::unique_ptr<CatalogStore> Open(const std::filesystem::path& file, const WarningSink& warn);
  ~CatalogStore();

  // The songs stored; empty for a new file.
  Catalog Load(const WarningSink& warn);
  // Replaces what is stored by `catalog`. False, with a warning, if it cannot.
  bool Save(const Catalog& catalog, const WarningSink& warn);

  bool inMemory() const { return inMemory_; }

 private:
  explicit CatalogStore(sqlite3* db, bool inMemory) : db_(db), inMemory_(inMemory) {}
  sqlite3* db_;
  bool inMemory_;
};

}  // namespace library

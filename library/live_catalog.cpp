/*
 * Stores the songs before building the LiveCatalog, whose constructor reads the index at once;
 * store warnings are dropped.
 */
#include "library/live_catalog.h"

namespace library {

std::shared_ptr<LiveCatalog> LiveCatalogOf(const Catalog& catalog) {
  std::shared_ptr<CatalogStore> store = CatalogStore::InMemory();
  FolderChanges songs;
  songs.read = catalog.songs;
  store->Apply(songs, [](const std::string&) {});
  return std::make_shared<LiveCatalog>(std::move(store));
}

}  // namespace library

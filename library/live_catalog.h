// The catalog requests read while rescans change it: the songs in the
// catalog store, and the search index of them in memory, which is replaced
// whole after each change. A request holds the index it started with.
#pragma once
#include <atomic>
#include <memory>

#include "library/catalog_store.h"
#include "library/search_index.h"

namespace library {

class LiveCatalog {
 public:
  explicit LiveCatalog(std::shared_ptr<CatalogStore> store)
      : store_(std::move(store)), index_(store_->ReadIndex()) {}
  CatalogStore& store() const { return *store_; }
  std::shared_ptr<const SearchIndex> Index() const { return std::atomic_load(&index_); }
  // Reads the index again if the store changed since.
  void Refresh() {
    if (store_->Generation() != Index()->generation) std::atomic_store(&index_, store_->ReadIndex());
  }

 private:
  std::shared_ptr<CatalogStore> store_;
  std::shared_ptr<const SearchIndex> index_;
};

// The songs of `catalog` in a catalog kept in memory.
std::shared_ptr<LiveCatalog> LiveCatalogOf(const Catalog& catalog);

}  // namespace library

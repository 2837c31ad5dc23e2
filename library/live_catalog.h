// The catalog requests read while a rescan builds the next one: each request
// holds the catalog it started with, and a finished rescan replaces it whole.
#pragma once
#include <atomic>
#include <memory>

#include "library/catalog.h"

namespace library {

class LiveCatalog {
 public:
  LiveCatalog() : current_(std::make_shared<const Catalog>()) {}
  explicit LiveCatalog(std::shared_ptr<const Catalog> catalog) : current_(std::move(catalog)) {}
  std::shared_ptr<const Catalog> Get() const { return std::atomic_load(&current_); }
  void Set(std::shared_ptr<const Catalog> catalog) { std::atomic_store(&current_, std::move(catalog)); }

 private:
  std::shared_ptr<const Catalog> current_;
};

}  // namespace library

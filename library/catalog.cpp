/*
 * Keeps songs in a vector with a map from id to index, and derives repeatable ids by hashing text.
 */
#include "library/catalog.h"

namespace library {

const Song* Catalog::Find(uint64_t id) const {
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : &songs[it->second];
}

void Catalog::Add(Song song) {
  // Before the push, size() is the new song's index; a duplicate id still finds the first song.
  byId.emplace(song.id, songs.size());
  songs.push_back(std::move(song));
}

static uint64_t Fnv1a(uint64_t hash, const std::string& text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

static uint64_t MaskedId(uint64_t hash) {
  // Folds the top 11 bits into the low ones before the mask drops them.
  uint64_t id = (hash ^ (hash >> 53)) & kMaxId;
  return id == 0 ? 1 : id;
}

uint64_t SongIdFromRelativePath(const std::string& relativePath, int attempt) {
  uint64_t hash = Fnv1a(0xcbf29ce484222325ull, relativePath);
  // A collision (rare at 53 bits) is resolved by hashing again with a suffix.
  if (attempt > 0) {
    std::string suffix(1, '#');
    suffix += std::to_string(attempt);
    hash = Fnv1a(hash, suffix);
  }
  return MaskedId(hash);
}

uint64_t NameId(const char* kind, const std::string& name) {
  if (name.empty()) return 0;
  uint64_t hash = Fnv1a(0xcbf29ce484222325ull, kind);
  // Without the separator, "ab" with "c" would hash like "a" with "bc".
  hash = Fnv1a(hash, std::string(1, '\n'));
  return MaskedId(Fnv1a(hash, name));
}

}  // namespace library

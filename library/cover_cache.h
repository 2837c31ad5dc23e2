// Covers as served. An embedded picture is served as it is up to a size, a
// larger one scaled down to a JPEG, one too large to decode replaced by the
// placeholder. Covers served lately are kept, so asking again reads no file.
#pragma once
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "library/catalog.h"
#include "library/tags.h"

namespace library {

inline constexpr size_t kMaxCoverBytes = 1024 * 1024;  // served as it is up to this
inline constexpr int kScaledCoverSide = 1000;          // larger ones are scaled to fit this square
inline constexpr int kMaxDecodedSide = 4096;           // beyond this nothing is decoded

struct ServedCover {
  const char* mime;
  std::shared_ptr<const std::string> bytes;
};

// The picture as it is to be served; nothing when only the placeholder can be.
std::optional<CoverPicture> FitCover(CoverPicture picture);

class CoverCache {
 public:
  explicit CoverCache(size_t budgetBytes = 8 * 1024 * 1024) : budget_(budgetBytes) {}
  // The song's cover, or the placeholder.
  ServedCover Get(const Song& song);
  void Forget(uint64_t songId);

 private:
  std::optional<ServedCover> Find(uint64_t songId);
  void Keep(uint64_t songId, const ServedCover& cover);

  size_t budget_;
  size_t used_ = 0;
  std::mutex mutex_;
  std::mutex loading_;          // one file read and scaling at a time: a burst for one cover reads it once
  std::list<uint64_t> recent_;  // most recently served first
  struct Entry {
    ServedCover cover;
    std::list<uint64_t>::iterator place;
  };
  std::unordered_map<uint64_t, Entry> entries_;
};

}  // namespace library

// Covers as served. An embedded picture is served as it is up to a size, a
// larger one scaled down to a JPEG, one too large to decode replaced by the
// placeholder. Covers served lately are kept, so asking again reads no file,
// until the song's file is another or has changed.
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
  // The file a cover was read from: a song whose file differs is read again.
  struct Stamp {
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const Song& song) { return {song.inode, song.size, song.modifiedNs}; }
  std::optional<ServedCover> Find(const Song& song);
  void Keep(const Song& song, const ServedCover& cover);
  void Drop(uint64_t songId);  // under mutex_

  size_t budget_;
  size_t used_ = 0;
  std::mutex mutex_;
  std::mutex loading_;          // one file read and scaling at a time: a burst for one cover reads it once
  std::list<uint64_t> recent_;  // most recently served first
  struct Entry {
    ServedCover cover;
    Stamp stamp;
    std::list<uint64_t>::iterator place;
  };
  std::unordered_map<uint64_t, Entry> entries_;
};

}  // namespace library

/*
 * Fits cover pictures to limits of size and dimensions and keeps the results in memory, the least
 * recently served making way first. Get looks in the cache, and on a miss reads, fits and keeps
 * the picture while holding loading_. The entries, their order and the byte count are guarded by
 * mutex_, taken only briefly, also inside loading_ but never the other way round.
 */
#include "library/cover_cache.h"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <vector>

#include "library/picture.h"

namespace library {

namespace {

// The JPEG writer calls this repeatedly with pieces of output; `context` must be a std::string.
void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

std::optional<CoverPicture> ScaledJpeg(const std::string& bytes) {
  int width = 0, height = 0, channels = 0;
  auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, int(bytes.size()), &width, &height, &channels, 3), stbi_image_free);
  if (!pixels) return std::nullopt;
  // Capped at 1, so a small but heavy picture is only encoded again. 3000x2000 gives 1/3 and
  // 1000x667; a 4000x1 strip would round to height 0, hence the minimum of 1.
  double scale = std::min(1.0, double(kScaledCoverSide) / std::max(width, height));
  int scaledWidth = std::max(1, int(width * scale + 0.5)),
      scaledHeight = std::max(1, int(height * scale + 0.5));
  std::vector<unsigned char> scaled(size_t(scaledWidth) * size_t(scaledHeight) * 3);
  if (!stbir_resize_uint8(pixels.get(), width, height, 0, scaled.data(), scaledWidth, scaledHeight, 0, 3))
    return std::nullopt;
  // Freed before encoding: at 4096x4096 with 3 channels the decoded picture takes 48 MiB.
  pixels.reset();
  CoverPicture jpeg{*PictureTypeForExt("jpg"), {}};
  if (!stbi_write_jpg_to_func(AppendBytes, &jpeg.bytes, scaledWidth, scaledHeight, 3, scaled.data(), 85))
    return std::nullopt;
  return jpeg;
}

}  // namespace

// Dimensions are checked first, so even a small file is refused if a side exceeds 4096. A format
// stb cannot read passes unchanged up to the byte limit, but is refused above it, as it cannot be
// scaled.
std::optional<CoverPicture> FitCover(CoverPicture picture) {
  int width = 0, height = 0, channels = 0;
  bool known = stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(picture.bytes.data()),
                                     int(picture.bytes.size()), &width, &height, &channels);
  if (known && (width > kMaxDecodedSide || height > kMaxDecodedSide)) return std::nullopt;
  if (picture.bytes.size() <= kMaxCoverBytes) return picture;
  if (!known) return std::nullopt;
  return ScaledJpeg(picture.bytes);
}

ServedCover CoverCache::Get(const Song& song) {
  static const ServedCover placeholder{"image/png",
                                       std::make_shared<const std::string>(PlaceholderCoverPng())};
  if (song.coverExt.empty()) return placeholder;
  // Checked without loading_, so a kept cover need not wait for another song's file.
  if (std::optional<ServedCover> kept = Find(song)) return *kept;
  std::lock_guard<std::mutex> loading(loading_);
  if (std::optional<ServedCover> kept = Find(song)) return *kept;  // loaded while this one waited
  std::optional<CoverPicture> picture = ReadCoverPicture(song);
  if (picture) picture = FitCover(std::move(*picture));
  // A refused picture is kept as the placeholder: it is not read again.
  ServedCover cover = picture ? ServedCover{picture->type.mime,
                                            std::make_shared<const std::string>(std::move(picture->bytes))}
                              : placeholder;
  Keep(song, cover);
  return cover;
}

void CoverCache::Forget(uint64_t songId) {
  std::lock_guard<std::mutex> lock(mutex_);
  Drop(songId);
}

// The size and list place must be read before the entry holding them is erased.
void CoverCache::Drop(uint64_t songId) {
  auto it = entries_.find(songId);
  if (it == entries_.end()) return;
  used_ -= it->second.cover.bytes->size();
  recent_.erase(it->second.place);
  entries_.erase(it);
}

std::optional<ServedCover> CoverCache::Find(const Song& song) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(song.id);
  if (it == entries_.end() || !(it->second.stamp == StampOf(song))) return std::nullopt;
  // splice moves the node itself, so the iterator stored in `place` stays valid.
  recent_.splice(recent_.begin(), recent_, it->second.place);
  return it->second.cover;
}

void CoverCache::Keep(const Song& song, const ServedCover& cover) {
  size_t size = cover.bytes->size();
  // One cover may take at most a quarter of the budget, 2 MiB of the default 8; a larger one is
  // still served, just not kept.
  if (size > budget_ / 4) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Drop(song.id);  // read from a file since changed
  // With a budget of 8 MiB, 7.5 used and 1 to add, covers go from the back until at most 7 remain.
  while (used_ + size > budget_ && !recent_.empty()) {
    auto oldest = entries_.find(recent_.back());
    used_ -= oldest->second.cover.bytes->size();
    entries_.erase(oldest);
    recent_.pop_back();
  }
  // Pushed first, because the entry stores the iterator to this node.
  recent_.push_front(song.id);
  entries_[song.id] = Entry{cover, StampOf(song), recent_.begin()};
  used_ += size;
}

}  // namespace library

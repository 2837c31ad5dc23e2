#include "library/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "library/tags.h"
#include "library/text.h"

namespace fs = std::filesystem;

namespace library {

namespace {

bool IsMp3Name(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mp3";
}

// Each file's path in the folder, and where it is read: a linked song is
// served from where its link points, since requests never follow links.
using FoundFile = std::pair<fs::path, fs::path>;

void CollectMp3Files(const fs::path& folder, const WarningSink& warn, std::vector<FoundFile>& files) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    warn("skipping folder " + folder.string() + ": " + ec.message());
    return;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    if (entry.is_symlink(typeError) && entry.is_directory(typeError)) continue;
    if (entry.is_directory(typeError))
      CollectMp3Files(entry.path(), warn, files);
    else if (entry.is_regular_file(typeError) && IsMp3Name(entry.path()))
      files.emplace_back(entry.path(), entry.is_symlink(typeError) ? fs::canonical(entry.path(), typeError) : entry.path());
  }
  if (ec) warn("stopped reading folder " + folder.string() + ": " + ec.message());
}

uint64_t UniqueId(const Catalog& catalog, const std::string& relativePath) {
  for (int attempt = 0;; ++attempt) {
    uint64_t id = SongIdFromRelativePath(relativePath, attempt);
    if (!catalog.Find(id)) return id;
  }
}

}  // namespace

bool CanReadFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + " is not a folder" + (ec ? " (" + ec.message() + ")" : "");
    return false;
  }
  fs::directory_iterator probe(folder, ec);
  if (ec) {
    error = "cannot read folder " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::optional<Catalog> ScanMusicFolder(const fs::path& folder, const WarningSink& warn, std::string& error,
                                       const Catalog* known, const std::atomic<bool>* cancel) {
  if (!CanReadFolder(folder, error)) return std::nullopt;

  const fs::path root = fs::absolute(folder).lexically_normal();
  std::vector<FoundFile> files;
  CollectMp3Files(root, warn, files);
  // Sorted, so ids resolve collisions the same way on every start.
  std::vector<std::pair<std::string, fs::path>> named;
  for (auto& [inFolder, served] : files) {
    if (!served.empty()) named.emplace_back(inFolder.lexically_relative(root).generic_string(), std::move(served));
  }
  std::sort(named.begin(), named.end());

  std::unordered_map<std::string_view, const Song*> before;
  if (known) {
    for (const Song& song : known->songs) before.emplace(song.relativePath, &song);
  }
  Catalog catalog;
  catalog.songs.reserve(named.size());
  for (auto& [relative, path] : named) {
    if (cancel && *cancel) {
      error = "the scan was stopped";
      return std::nullopt;
    }
    std::string problem;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
      warn("skipping " + path.string() + ": " + std::strerror(errno));
      continue;
    }
    int64_t modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    auto same = before.find(relative);
    if (same != before.end() && same->second->size == uint64_t(info.st_size) &&
        same->second->modifiedNs == modifiedNs && same->second->path == path && !catalog.Find(same->second->id)) {
      Song song = *same->second;
      song.device = uint64_t(info.st_dev);
      song.inode = uint64_t(info.st_ino);
      catalog.Add(std::move(song));
      continue;
    }
    std::optional<SongTags> tags = ReadSongTags(path, problem);
    if (!tags) {
      warn("skipping " + path.string() + ": " + problem);
      continue;
    }
    Song song;
    song.id = same != before.end() && !catalog.Find(same->second->id) ? same->second->id : UniqueId(catalog, relative);
    song.relativePath = relative;
    song.size = uint64_t(info.st_size);
    song.modifiedNs = modifiedNs;
    song.title = tags->title.empty() ? ValidUtf8(path.stem().string()) : std::move(tags->title);
    song.artists = std::move(tags->artists);
    song.album = std::move(tags->album);
    song.durationMs = tags->durationMs;
    song.coverExt = std::move(tags->coverExt);
    song.device = uint64_t(info.st_dev);
    song.inode = uint64_t(info.st_ino);
    song.path = std::move(path);
    catalog.Add(std::move(song));
  }
  return catalog;
}

}  // namespace library

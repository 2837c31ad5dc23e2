// Building the catalog from a music folder.
#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/catalog.h"

namespace library {

using WarningSink = std::function<void(const std::string&)>;

// Whether `folder` is a folder that can be read; `error` says why not.
bool CanReadFolder(const std::filesystem::path& folder, std::string& error);

// What a rescan needs of a song already in the catalog.
struct KnownFile {
  uint64_t id = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  std::string path;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string lyricFiles;
};
using KnownFiles = std::unordered_map<std::string, KnownFile>;  // by relative path

struct MovedFile {
  uint64_t id;
  uint64_t device;
  uint64_t inode;
};

// What a scan found different from the songs it knew.
struct FolderChanges {
  std::vector<Song> read;        // new or changed files, their tags read
  std::vector<MovedFile> moved;  // unchanged files now at another device or inode
  std::vector<uint64_t> gone;    // songs known but no longer there
  bool empty() const { return read.empty() && moved.empty() && gone.empty(); }
};

// Scans `folder` recursively for songs (.mp3 .flac .ogg .oga .opus .m4a .wav) (symbolic links to folders are
// not followed). Files that cannot be read are skipped with a warning. Returns nothing, with `error` set,
// when the folder itself cannot be read. A file `known` lists with the same size and modification time keeps
// its song as it is, tags unread, id unchanged. A scan ends early, with nothing, once `cancel` is set. Given
// `store`, the songs read are handed to it every few thousand, so a first scan of a large folder never holds
// them all; the changes returned are the rest.
using ChangeSink = std::function<void(const FolderChanges&)>;
std::optional<FolderChanges> ScanFolderChanges(const std::filesystem::path& folder, const WarningSink& warn,
                                               std::string& error, const KnownFiles& known,
                                               const std::atomic<bool>* cancel = nullptr,
                                               const ChangeSink& store = nullptr);

// The same scan as a whole catalog, from the songs of `known` if given.
std::optional<Catalog> ScanMusicFolder(const std::filesystem::path& folder, const WarningSink& warn,
                                       std::string& error, const Catalog* known = nullptr,
                                       const std::atomic<bool>* cancel = nullptr);

}  // namespace library

// Opening a song's file at request time. The path was found by the scan; by
// now it may name something else: a link, a FIFO, another file.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "library/catalog.h"

namespace library {

struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // False once the file's size or modification time is not what it was when opened.
  bool Unchanged() const;
  int fd;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
};

// The song's file, opened without following a symbolic link and without
// blocking, if it is still the regular file the scan found (same device and
// inode) and unchanged since (same size and modification time); nothing
// otherwise.
std::shared_ptr<OpenFile> OpenSongFile(const Song& song);

// The bytes of a file beside a song (its lyrics, the folder's cover) if it is
// a regular file, not a link, of at most `maxBytes`; nothing otherwise.
std::optional<std::string> ReadFileBeside(const std::filesystem::path& path, uintmax_t maxBytes);

}  // namespace library

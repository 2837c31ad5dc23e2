/*
 * Opens files for reading and judges them by fstat on the open descriptor rather than by their
 * path, so a file swapped in between cannot pass on another's checks. OpenFile owns the descriptor
 * from the moment of opening, so every early return closes it.
 */
#include "library/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {

namespace {

// Seconds are widened before the multiplication: 2 s and 5 ns give 2000000005.
int64_t ModifiedNs(const struct stat& info) {
  return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

OpenFile::~OpenFile() {
  if (fd >= 0) close(fd);
}

// Compares with the size and time that OpenSongFile stores.
bool OpenFile::Unchanged() const {
  struct stat info {};
  return fstat(fd, &info) == 0 && uint64_t(info.st_size) == size && ModifiedNs(info) == modifiedNs;
}

std::shared_ptr<OpenFile> OpenSongFile(const Song& song) {
  auto file =
      std::make_shared<OpenFile>(open(song.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file->fd < 0 || fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  if (uint64_t(info.st_dev) != song.device || uint64_t(info.st_ino) != song.inode) return nullptr;
  // Changed where it is: not the song listed until a rescan has read it again.
  if (uint64_t(info.st_size) != song.size || ModifiedNs(info) != song.modifiedNs) return nullptr;
  file->size = uint64_t(info.st_size);
  file->modifiedNs = song.modifiedNs;
  return file;
}

std::optional<std::string> ReadFileBeside(const std::filesystem::path& path, uintmax_t maxBytes) {
  OpenFile file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      uintmax_t(info.st_size) > maxBytes)
    return std::nullopt;
  // The buffer is fixed at the size just checked, so a file growing meanwhile cannot pass
  // maxBytes.
  std::string bytes(size_t(info.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(file.fd, bytes.data() + got, bytes.size() - got);
    // End of file and a read error both end the loop, keeping the bytes so far.
    if (n <= 0) break;
    got += size_t(n);
  }
  bytes.resize(got);  // a file that shrank meanwhile gives what it still had
  return bytes;
}

}  // namespace library

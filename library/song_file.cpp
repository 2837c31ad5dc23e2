#include "library/song_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace library {

OpenFile::~OpenFile() {
  if (fd >= 0) close(fd);
}

std::shared_ptr<OpenFile> OpenSongFile(const Song& song) {
  auto file =
      std::make_shared<OpenFile>(open(song.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file->fd < 0 || fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  if (uint64_t(info.st_dev) != song.device || uint64_t(info.st_ino) != song.inode) return nullptr;
  file->size = uint64_t(info.st_size);
  return file;
}

}  // namespace library

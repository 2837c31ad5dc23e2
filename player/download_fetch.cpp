#include "player/download_fetch.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "base/app_messages.h"
#include "player/download_names.h"
#include "player/download_tags.h"
#include "service/http.h"
#include "service/http_stream.h"
#include "service/local_song.h"
#include "service/lyrics.h"
#include "service/song_detail.h"

namespace {

constexpr double ProgressEverySeconds = 0.25;

double Seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
constexpr int64_t SpaceCheckEvery = 1 << 20;

// The partial file and what has been learnt of the stream so far.
struct PartFile {
  int fd = -1;
  bool made = false;  // this run opened it, so a failure removes it
  std::string path;
  int64_t offset = 0;   // bytes kept from an earlier run
  int64_t written = 0;  // bytes written in this run
  int64_t total = 0;    // the whole stream's announced size, 0 when unknown
  int64_t sinceCheck = 0;
  std::string ext;
  std::string etag;
  DownloadFault fault = DownloadFault::None;
};

int64_t FreeBytes(const std::string& folder) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return INT64_MAX;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

DownloadFault WriteFault(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG ? DownloadFault::DiskFull
                                                              : DownloadFault::FolderUnwritable;
}

// The answer's header decides whether the transfer goes on: audio, not too large, room for it.
bool AcceptHead(const DownloadJob& job, PartFile& part, const StreamHead& head) {
  if (head.status == 200 && part.offset > 0) {  // the stream changed or ranges are refused: start over
    if (ftruncate(part.fd, 0) != 0 || lseek(part.fd, 0, SEEK_SET) != 0) {
      part.fault = WriteFault(errno);
      return false;
    }
    part.offset = 0;
  }
  if (head.status != 200 && head.status != 206) {
    part.fault = DownloadFault::Network;
    return false;
  }
  part.ext = AudioExtension(head.contentType);
  if (part.ext.empty()) {
    part.fault = DownloadFault::NotAudio;
    return false;
  }
  part.etag = head.etag;
  part.total = head.contentLength >= 0 ? part.offset + head.contentLength : 0;
  if (part.total > job.maxBytes) {
    part.fault = DownloadFault::TooLarge;
    return false;
  }
  if (FreeBytes(job.folder) - (part.total - part.offset) < job.minFreeBytes) {
    part.fault = DownloadFault::DiskFull;
    return false;
  }
  return true;
}

bool WriteAll(PartFile& part, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t done = write(part.fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      part.fault = WriteFault(done < 0 ? errno : ENOSPC);
      return false;
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

bool AcceptData(const DownloadJob& job, PartFile& part, const char* data, size_t size) {
  if (part.offset + part.written + static_cast<int64_t>(size) > job.maxBytes) {
    part.fault = DownloadFault::TooLarge;
    return false;
  }
  part.sinceCheck += static_cast<int64_t>(size);
  if (part.sinceCheck >= SpaceCheckEvery) {
    part.sinceCheck = 0;
    if (FreeBytes(job.folder) < job.minFreeBytes) {
      part.fault = DownloadFault::DiskFull;
      return false;
    }
  }
  if (!WriteAll(part, data, size)) return false;
  part.written += static_cast<int64_t>(size);
  return true;
}

// Opens the partial file under an exclusive lock, keeping what an earlier run wrote when its stream
// can be resumed. Another player downloading the same song holds the lock until its part is renamed
// or removed, so nothing is truncated or appended under it; the path is checked again after the lock,
// since the holder may have renamed or removed the file between our open and our lock.
bool OpenPart(const DownloadJob& job, PartFile& part) {
  std::error_code error;
  std::filesystem::create_directories(job.folder, error);
  part.path = job.folder + "/" + PartFileName(FirstArtist(job.song), job.song.title, job.song.id);
  const bool resume = !job.etag.empty();
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = open(part.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      part.fault = DownloadFault::FolderUnwritable;
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      part.fault = errno == EWOULDBLOCK ? DownloadFault::PartBusy : DownloadFault::FolderUnwritable;
      return false;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      part.fault = DownloadFault::FolderUnwritable;
      return false;
    }
    if (lstat(part.path.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
      close(fd);  // the holder renamed or removed it meanwhile: open the name anew
      continue;
    }
    part.fd = fd;
    part.made = true;
    if (!resume && held.st_size > 0 && ftruncate(fd, 0) != 0) {
      part.fault = WriteFault(errno);
      return false;
    }
    part.offset = resume ? held.st_size : 0;
    lseek(part.fd, part.offset, SEEK_SET);
    return true;
  }
  part.fault = DownloadFault::PartBusy;
  return false;
}

void Fetch(DownloadJob& job, PartFile& part, const std::function<void(const DownloadProgress&)>& progress) {
  const double start = Seconds();
  double lastPost = start;
  auto post = [&](bool force) {
    const double now = Seconds();
    if (!force && now - lastPost < ProgressEverySeconds) return;
    lastPost = now;
    const double seconds = now - start;
    progress({job.key, part.offset + part.written, part.total,
              seconds > 0 ? static_cast<int64_t>(part.written / seconds) : 0, part.etag});
  };
  StreamCalls calls;
  calls.head = [&](const StreamHead& head) {
    if (!AcceptHead(job, part, head)) return false;
    post(true);
    return true;
  };
  calls.data = [&](const char* data, size_t size) {
    if (job.cancel.load()) return false;
    return AcceptData(job, part, data, size);
  };
  // A stream that brings nothing for stallSeconds is given up.
  int64_t lastReceived = -1;
  double lastChange = start;
  calls.tick = [&](int64_t received) {
    if (job.cancel.load()) return false;
    if (received != lastReceived) {
      lastReceived = received;
      lastChange = Seconds();
    } else if (Seconds() - lastChange > job.stallSeconds) {
      part.fault = DownloadFault::Network;
      return false;
    }
    post(false);
    return true;
  };
  const StreamEnd end = HttpStream(job.streamUrl, part.offset, job.etag, calls);
  if (job.cancel.load()) {
    part.fault = DownloadFault::Canceled;
  } else if (part.fault == DownloadFault::None && end == StreamEnd::Short) {
    part.fault = DownloadFault::Incomplete;
  } else if (part.fault == DownloadFault::None && end != StreamEnd::Complete) {
    part.fault = DownloadFault::Network;
  }
  if (part.fault != DownloadFault::None) return;
  struct stat info {};
  const bool whole = fstat(part.fd, &info) == 0 && (part.total == 0 || info.st_size == part.total);
  if (!whole) part.fault = DownloadFault::Incomplete;
  if (fsync(part.fd) != 0 && part.fault == DownloadFault::None) part.fault = WriteFault(errno);
  post(true);
}

// The cover's bytes and type, when the detail names one that answers with a picture.
void FetchCover(const std::string& url, DownloadTags& tags) {
  if (url.empty()) return;
  HttpReply reply = HttpGet(url);
  if (reply.error != 0 || reply.text.size() < 4) return;
  if (reply.text.compare(0, 3, "\xFF\xD8\xFF") == 0) tags.coverType = "image/jpeg";
  if (reply.text.compare(0, 4, "\x89PNG") == 0) tags.coverType = "image/png";
  if (!tags.coverType.empty()) tags.cover = std::move(reply.text);
}

// The final name: the first of "<name>", "<name> (2)", ... not taken, claimed without replacing anything.
bool ClaimFinalName(const DownloadJob& job, const PartFile& part, const Song& song, std::string& path) {
  for (int number = 1; number < 1000; ++number) {
    path = job.folder + "/" + DownloadFileName(FirstArtist(song), song.title, part.ext, number);
    if (renameat2(AT_FDCWD, part.path.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link claims the name just as surely.
    if (link(part.path.c_str(), path.c_str()) == 0) {
      unlink(part.path.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

DownloadOutcome RunDownload(DownloadJob& job, const std::function<void(const DownloadProgress&)>& progress) {
  // A file-size limit makes a write fail with EFBIG rather than end the program.
  std::signal(SIGXFSZ, SIG_IGN);
  DownloadOutcome outcome{job.key, DownloadFault::None, "", 0, job.song};
  if (job.folder.empty()) {
    outcome.fault = DownloadFault::FolderRefused;
    return outcome;
  }
  const HttpReply detailReply = HttpGet(job.detailUrl);
  const SongDetail detail = ParseSongDetail(detailReply.text);
  if (detailReply.error != 0) {
    outcome.fault = DownloadFault::Network;
    return outcome;
  }
  // A song listed before its service named its file (a heart, a recent play)
  // is found out here, before anything is written.
  if (job.apiOnLoopback && IsReadableRegularFile(detail.localPath)) {
    outcome.fault = DownloadFault::LocalFile;
    outcome.path = detail.localPath;
    return outcome;
  }
  if (!detail.title.empty()) outcome.song.title = detail.title;
  if (outcome.song.artists.empty() && !detail.artist.empty()) outcome.song.artists = {detail.artist};
  if (!detail.coverUrl.empty()) outcome.song.coverUrl = detail.coverUrl;
  DownloadTags tags{outcome.song.title, outcome.song.artists, outcome.song.album, "", "", ""};
  const LyricsReply lyrics = ParseLyricsReply(HttpGet(job.lyricsUrl).text);
  if (lyrics.kind == LyricsKind::Text) tags.lyrics = lyrics.lyric;
  FetchCover(outcome.song.coverUrl, tags);

  PartFile part;
  if (OpenPart(job, part)) Fetch(job, part, progress);
  // The lock is held until the part has its final name or is gone.
  if (part.fault == DownloadFault::None) {
    WriteDownloadTags(part.path, part.ext, tags);  // a file TagLib cannot tag still plays
    if (!ClaimFinalName(job, part, outcome.song, outcome.path)) part.fault = DownloadFault::FolderUnwritable;
  }
  if (part.fault != DownloadFault::None && part.made) unlink(part.path.c_str());
  if (part.fd >= 0) close(part.fd);
  part.fd = -1;
  if (part.fault != DownloadFault::None) {
    outcome.fault = part.fault;
    outcome.path.clear();
    return outcome;
  }
  struct stat info {};
  outcome.size = stat(outcome.path.c_str(), &info) == 0 ? info.st_size : 0;
  return outcome;
}

namespace {

struct FetchContext {
  HWND window;
  std::shared_ptr<DownloadJob> job;
};

template <typename Record>
void Post(HWND window, UINT message, std::unique_ptr<Record> record) {
  if (PostMessageA(window, message, 0, reinterpret_cast<LPARAM>(record.get()))) record.release();
}

DWORD RunFetch(LPVOID context) {
  std::unique_ptr<FetchContext> fetch(static_cast<FetchContext*>(context));
  HWND window = fetch->window;
  DownloadOutcome outcome = RunDownload(*fetch->job, [window](const DownloadProgress& progress) {
    Post(window, WM_DOWNLOAD_PROGRESS, std::make_unique<DownloadProgress>(progress));
  });
  Post(window, WM_DOWNLOAD_DONE, std::make_unique<DownloadOutcome>(std::move(outcome)));
  return 0;
}

void FreeProgress(LPARAM progress) { TakeDownloadProgress(progress); }
void FreeOutcome(LPARAM outcome) { TakeDownloadOutcome(outcome); }

}  // namespace

void StartDownloadFetch(HWND window, std::shared_ptr<DownloadJob> job) {
  SetMessageDataFree(WM_DOWNLOAD_PROGRESS, FreeProgress);
  SetMessageDataFree(WM_DOWNLOAD_DONE, FreeOutcome);
  const uint64_t key = job->key;
  auto context = std::make_unique<FetchContext>(FetchContext{window, std::move(job)});
  if (QueueUserWorkItem(RunFetch, context.get(), WT_EXECUTELONGFUNCTION)) {
    context.release();
    return;
  }
  Post(window, WM_DOWNLOAD_DONE,
       std::make_unique<DownloadOutcome>(DownloadOutcome{key, DownloadFault::Network, "", 0, {}}));
}

std::unique_ptr<DownloadProgress> TakeDownloadProgress(LPARAM progress) {
  return std::unique_ptr<DownloadProgress>(reinterpret_cast<DownloadProgress*>(progress));
}

std::unique_ptr<DownloadOutcome> TakeDownloadOutcome(LPARAM outcome) {
  return std::unique_ptr<DownloadOutcome>(reinterpret_cast<DownloadOutcome*>(outcome));
}

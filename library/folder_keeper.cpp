#include "library/folder_keeper.h"

#include "library/served_folders.h"

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_MODIFY;
// Changes come in bursts (a copy writes many blocks): wait for a quiet moment.
constexpr int kQuietMs = 250;
constexpr int kLongestWaitMs = 1000;

bool Readable(int fd, int milliseconds) {
  pollfd watched{fd, POLLIN, 0};
  return poll(&watched, 1, milliseconds) > 0;
}

}  // namespace

FolderKeeper::FolderKeeper(fs::path folder, LiveCatalog& live, WarningSink warn)
    : folder_(std::move(folder)), live_(live), warn_(std::move(warn)) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_ < 0) warn_("cannot watch " + folder_.string() + ": changes are seen at the next start");
}

FolderKeeper::~FolderKeeper() {
  Stop();
  if (inotify_ >= 0) close(inotify_);
  if (wake_ >= 0) close(wake_);
}

void FolderKeeper::Start() {
  thread_ = std::thread([this] { Run(); });
}

void FolderKeeper::Stop() {
  stopping_ = true;
  uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
  }
  // Indexing the words of a large first scan takes seconds: rolled back, it
  // is done at the next start.
  if (thread_.joinable()) live_.store().Interrupt();
  if (thread_.joinable()) thread_.join();
}

void FolderKeeper::RequestRescan() {
  rescanAsked_ = true;
  uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
  }
}

void FolderKeeper::Run() {
  if (!live_.Index()->wordsIndexed && !stopping_) {
    live_.store().BuildWords(warn_);
    live_.Refresh();
  }
  WatchFolders(folder_);
  Rescan();
  while (!stopping_) {
    pollfd watched[2] = {{wake_, POLLIN, 0}, {inotify_, POLLIN, 0}};
    if (poll(watched, inotify_ >= 0 ? 2 : 1, -1) <= 0 || stopping_) continue;
    if (watched[0].revents & POLLIN) {
      uint64_t count;
      if (read(wake_, &count, sizeof count) < 0) {
      }
    }
    if (rescanAsked_.exchange(false)) {
      WatchFolders(folder_);
      Rescan();
      continue;
    }
    if (!(watched[1].revents & POLLIN)) continue;
    // Wait until the folder has been quiet a moment (bounded), then rescan:
    // the scan sees every change, the event queue overflowing included.
    int waited = 0;
    do {
      TakeEvents();
      waited += kQuietMs;
    } while (!stopping_ && waited < kLongestWaitMs && Readable(inotify_, kQuietMs));
    if (stopping_) break;
    WatchFolders(folder_);  // subfolders made since
    Rescan();
  }
}

void FolderKeeper::WatchFolders(const fs::path& folder) {
  if (inotify_ < 0 || stopping_) return;
  // A link of a folder of links (served_folders.h) is watched where it points.
  const bool linked = folder.parent_path() == folder_ && IsFolderOfLinks(folder_);
  int watch =
      inotify_add_watch(inotify_, folder.c_str(), kEvents | IN_ONLYDIR | (linked ? 0 : IN_DONT_FOLLOW));
  if (watch < 0) {
    if (errno == ENOSPC && !warnedLimit_) {
      warnedLimit_ = true;
      warn_(
          "too many folders to watch (fs.inotify.max_user_watches): some changes are seen only at the next "
          "start");
    }
    return;
  }
  watched_[watch] = folder;  // a folder moved within keeps its watch, under its new path
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const bool followed = folder == folder_ && IsFolderOfLinks(folder_);  // served_folders.h
    if (it->is_directory(typeError) && (followed || !it->is_symlink(typeError))) WatchFolders(it->path());
  }
}

void FolderKeeper::TakeEvents() {
  alignas(inotify_event) char buffer[16 * 1024];
  ssize_t got;
  while ((got = read(inotify_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      auto folder = watched_.find(event->wd);
      if (event->mask & IN_IGNORED) {
        if (folder != watched_.end()) watched_.erase(folder);
      } else if ((event->mask & IN_MOVED_FROM) && (event->mask & IN_ISDIR) && folder != watched_.end()) {
        // Moved out, its changes are none of ours; moved within, the next
        // walk watches it again.
        Unwatch(folder->second / event->name);
      } else if (event->mask & IN_Q_OVERFLOW) {
        // Moves may have been lost: every watch is set again.
        for (const auto& [watch, path] : watched_) inotify_rm_watch(inotify_, watch);
        watched_.clear();
      }
    }
  }
}

void FolderKeeper::Unwatch(const fs::path& folder) {
  const std::string& gone = folder.native();
  for (auto it = watched_.begin(); it != watched_.end();) {
    const std::string& path = it->second.native();
    if (path.starts_with(gone) && (path.size() == gone.size() || path[gone.size()] == '/')) {
      inotify_rm_watch(inotify_, it->first);
      it = watched_.erase(it);
    } else {
      ++it;
    }
  }
}

void FolderKeeper::Rescan() {
  scanning_ = true;
  CatalogStore& store = live_.store();
  std::string error;
  std::optional<FolderChanges> changes =
      ScanFolderChanges(folder_, warn_, error, store.Files(), &stopping_,
                        [&](const FolderChanges& part) { store.Apply(part, warn_); });
  if (stopping_) {
    scanning_ = false;
    return;
  }
  if (!changes)
    warn_(error);
  else
    store.Apply(*changes, warn_);
  changes.reset();
  // Another service sharing the file may have stored the changes first.
  live_.Refresh();
  // The scan's lists were made on this thread's heap: give them back.
  malloc_trim(0);
  ++rescans_;
  scanning_ = false;
}

}  // namespace library

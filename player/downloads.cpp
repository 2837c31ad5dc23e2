/*
 * Keeps the list of downloads and moves each entry from queued through running to done or failed.
 * StartWaiting launches queued entries as work items, whose messages come back through
 * HandleDownloadMessage and are matched to their entry by key. The lists have no lock, so
 * everything here belongs on the thread that handles those messages. Entries are also written to
 * MyMusicStore, from which OpenDownloads rebuilds the list and starts what was unfinished.
 * Whatever frees a slot or queues a song has to call StartWaiting afterwards, as nothing else
 * starts a download.
 */
#include "player/downloads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "base/app_messages.h"
#include "player/download_names.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_events.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/local_song.h"
#include "service/settings.h"
#include "store/settings_file.h"

// Pointers from Find, ByKey and FindDownload point into this vector and are valid only until an
// entry is added or erased.
std::vector<DownloadEntry> Downloads;

namespace {

// Each launch takes a new key, so a late message from an earlier transfer cannot match a new
// download of the same song.
uint64_t NextKey = 1;
// Cancelled transfers still ending: they count as running, and their song waits for them.
std::vector<std::shared_ptr<DownloadJob>> Stopping;
// Songs a download found the local service already plays from a file here,
// by service and id: their rows show it though the store's songs carry no path.
std::map<std::pair<std::string, int64_t>, std::string> FoundLocal;
constexpr int64_t DefaultMinFreeMb = 100;

void Changed() { AnnouncePlayer(EventDownloads); }

// A song without a service counts as the current host's, so both spellings find the same entry.
std::string ServiceOf(const Song& song) { return song.service.empty() ? ApiHostSetting() : song.service; }

DownloadEntry* Find(const Song& song) {
  const std::string service = ServiceOf(song);
  for (DownloadEntry& entry : Downloads) {
    if (entry.song.id == song.id && ServiceOf(entry.song) == service) return &entry;
  }
  return nullptr;
}

// The setting is in megabytes, and its fraction is dropped: 1.9 gives 1 << 20, or 1048576 bytes.
// The test is written as !(mb >= 0) so that NaN falls back to the default along with negative
// numbers.
int64_t MinFreeBytes() {
  const double mb = SettingNumber("download.minFreeMb", DefaultMinFreeMb);
  if (!(mb >= 0)) return DefaultMinFreeMb << 20;
  // More than int64 holds in bytes is a floor no disk meets.
  return mb >= static_cast<double>(INT64_MAX >> 20) ? INT64_MAX : static_cast<int64_t>(mb) << 20;
}

// Running is stored as Pending, so a download cut off by the program's end is queued again at the
// next start.
StoredDownloadState StoredState(DownloadState state) {
  return state == DownloadState::Done     ? StoredDownloadState::Done
         : state == DownloadState::Failed ? StoredDownloadState::Failed
                                          : StoredDownloadState::Pending;
}

// The size is stored only for a finished file; the byte count of a running one would be out of
// date after a restart.
void Store(const DownloadEntry& entry) {
  const Song& song = entry.song;
  StoredDownload stored{{song.id, ServiceOf(song), song.title, song.artists, song.album, song.durationMs,
                         song.coverUrl, entry.at},
                        StoredState(entry.state),
                        entry.path,
                        entry.state == DownloadState::Done ? entry.size : 0,
                        static_cast<int>(entry.fault),
                        entry.etag};
  PutDownload(MyMusicStore, stored);
}

// lstat does not follow links, so a symbolic link put in the file's place does not count as the
// download.
bool IsFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void Launch(DownloadEntry& entry) {
  auto job = std::make_shared<DownloadJob>();
  job->key = NextKey++;
  job->song = entry.song;
  job->folder = UsableDownloadFolder();  // "" fails the download with its reason
  job->detailUrl = ApiUrl(SongDetailPath(entry.song.id));
  job->lyricsUrl = ApiUrl(LyricPath(entry.song.id));
  job->streamUrl = SongStreamUrl(entry.song.id);
  // Lets the transfer resume a partial file left by an earlier run.
  job->etag = entry.etag;
  job->apiOnLoopback = IsLoopbackApiHost(ApiBase);
  job->minFreeBytes = MinFreeBytes();
  entry.state = DownloadState::Running;
  entry.fault = DownloadFault::None;
  entry.size = entry.total = entry.bytesPerSecond = 0;
  // The entry keeps a share of the job so that RemoveDownloadEntry can set its cancel flag. It
  // must be copied before the move below empties `job`.
  entry.job = job;
  StartDownloadFetch(PlayerMailbox(), std::move(job));
}

bool StillStopping(const Song& song) {
  for (const auto& job : Stopping) {
    if (job->song.id == song.id && ServiceOf(job->song) == ServiceOf(song)) return true;
  }
  return false;
}

// Queued ones start in order while fewer than DownloadsAtOnce run; a song whose
// cancelled transfer has not ended yet waits, so two never write one partial file.
void StartWaiting() {
  // For example, with a limit of 3, two running entries and one still stopping leave no slot.
  int running = static_cast<int>(Stopping.size());
  for (const DownloadEntry& entry : Downloads) running += entry.state == DownloadState::Running;
  for (DownloadEntry& entry : Downloads) {
    if (running >= DownloadsAtOnce) break;
    // Skips rather than stops, so a song waiting for its cancelled transfer does not hold up those
    // behind it.
    if (entry.state != DownloadState::Queued || StillStopping(entry.song)) continue;
    Launch(entry);
    ++running;
  }
}

DownloadEntry* ByKey(uint64_t key) {
  for (DownloadEntry& entry : Downloads) {
    if (entry.job && entry.job->key == key) return &entry;
  }
  return nullptr;
}

void OnProgress(LPARAM lParam) {
  // Takes ownership before the lookup, so the report is freed even when its entry has been removed
  // meanwhile.
  std::unique_ptr<DownloadProgress> progress = TakeDownloadProgress(lParam);
  DownloadEntry* entry = ByKey(progress->key);
  if (!entry) return;
  entry->size = progress->bytes;
  entry->total = progress->total;
  entry->bytesPerSecond = progress->bytesPerSecond;
  // Reports come several times a second; storing only on a changed etag spares the store a write
  // for each.
  if (progress->etag != entry->etag) {  // kept for a resume after a restart
    entry->etag = progress->etag;
    Store(*entry);
  }
  Changed();
}

void OnDone(LPARAM lParam) {
  std::unique_ptr<DownloadOutcome> outcome = TakeDownloadOutcome(lParam);
  const auto stopped = std::find_if(Stopping.begin(), Stopping.end(),
                                    [&](const auto& job) { return job->key == outcome->key; });
  // The entry of a cancelled transfer is already gone, and the same song may be queued again. Its
  // outcome is dropped, and its end only frees the slot and the song.
  if (stopped != Stopping.end()) {
    Stopping.erase(stopped);
    StartWaiting();
    return;
  }
  DownloadEntry* entry = ByKey(outcome->key);
  if (!entry) return;
  if (outcome->fault == DownloadFault::LocalFile) {
    // The entry is read for both calls before the erase, after which the pointer no longer refers
    // to it.
    FoundLocal[{ServiceOf(entry->song), entry->song.id}] = outcome->path;
    RemoveDownload(MyMusicStore, ServiceOf(entry->song), entry->song.id);
    Downloads.erase(Downloads.begin() + (entry - Downloads.data()));
    StartWaiting();
    Changed();
    return;
  }
  entry->job.reset();
  entry->fault = outcome->fault;
  // A finished download has been renamed and a failed one has lost its partial file, so there is
  // nothing to resume and a retry starts from the first byte.
  entry->etag.clear();
  if (outcome->fault == DownloadFault::None) {
    entry->state = DownloadState::Done;
    // The detail's title may differ from the listed one; the entry now shows the texts the file
    // was named with.
    entry->song = outcome->song;
    entry->path = outcome->path;
    entry->size = outcome->size;
  } else {
    entry->state = DownloadState::Failed;
  }
  Store(*entry);
  // Comes after the state has changed, or this entry would still count as running and its slot
  // stay closed.
  StartWaiting();
  Changed();
}

}  // namespace

void OpenDownloads() {
  Downloads.clear();
  Stopping.clear();
  for (const StoredDownload& stored : StoredDownloads(MyMusicStore, ApiHostSetting())) {
    const StoredSong& s = stored.song;
    DownloadEntry entry;
    entry.song = Song{s.id, s.service, s.title, s.artists, s.album, s.durationMs, s.coverUrl, ""};
    entry.at = s.at;
    // Pending becomes Queued, and StartWaiting below launches it with its stored etag.
    entry.state = stored.state == StoredDownloadState::Done     ? DownloadState::Done
                  : stored.state == StoredDownloadState::Failed ? DownloadState::Failed
                                                                : DownloadState::Queued;
    entry.fault = static_cast<DownloadFault>(stored.fault);
    entry.path = stored.path;
    entry.size = stored.size;
    entry.etag = stored.etag;
    Downloads.push_back(std::move(entry));
  }
  StartWaiting();
  Changed();
}

void QueueDownload(const Song& song) { QueueDownloads({song}); }

int QueueDownloads(const std::vector<Song>& songs) {
  int queued = 0;
  for (const Song& song : songs) {
    if (song.id == 0 || !SongLocalFile(song).empty()) continue;
    // Looked up anew for each song, so one listed twice finds its own queued entry the second time
    // and counts once. A finished one is queued again only when its file is gone.
    DownloadEntry* entry = Find(song);
    // Asking again for a failed one retries it.
    if (entry && entry->state != DownloadState::Failed &&
        (entry->state != DownloadState::Done || IsFile(entry->path)))
      continue;
    if (!entry) {
      Downloads.emplace_back();
      entry = &Downloads.back();
      entry->song = song;
      entry->song.service = ServiceOf(song);
    }
    entry->state = DownloadState::Queued;
    entry->fault = DownloadFault::None;
    entry->path.clear();
    entry->at = StoreNow();
    Store(*entry);
    ++queued;
  }
  // Once for the whole batch, after the last use of `entry`.
  StartWaiting();
  Changed();
  return queued;
}

void RetryDownload(const Song& song) {
  DownloadEntry* entry = Find(song);
  if (!entry || entry->state != DownloadState::Failed) return;
  // The entry keeps its `at`, unlike in QueueDownloads, which sets a new time.
  entry->state = DownloadState::Queued;
  entry->fault = DownloadFault::None;
  Store(*entry);
  StartWaiting();
  Changed();
}

// A running one is told to stop; its work item removes the partial file, and its end finds no entry.
void RemoveDownloadEntry(const Song& song) {
  DownloadEntry* entry = Find(song);
  if (!entry) return;
  // The job is set only while the transfer runs. In Stopping it goes on counting as running until
  // its done message arrives, which is also when the song may start again.
  if (entry->job) {
    entry->job->cancel.store(true);
    Stopping.push_back(entry->job);
  }
  RemoveDownload(MyMusicStore, ServiceOf(entry->song), entry->song.id);
  Downloads.erase(Downloads.begin() + (entry - Downloads.data()));
  StartWaiting();
  Changed();
}

// lParam carries an object that the handler takes over, so a message must be handled only once.
// False tells the caller that the message was not one of these.
bool HandleDownloadMessage(UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_DOWNLOAD_PROGRESS:
      OnProgress(lParam);
      return true;
    case WM_DOWNLOAD_DONE:
      OnDone(lParam);
      return true;
  }
  return false;
}

// The disk is asked each time, so a file deleted by hand gives "" although the entry still says
// Done.
std::string DownloadedFile(const Song& song) {
  const DownloadEntry* entry = FindDownload(song);
  return entry && entry->state == DownloadState::Done && IsFile(entry->path) ? entry->path : "";
}

const DownloadEntry* FindDownload(const Song& song) { return Find(song); }

std::string SongLocalFile(const Song& song) {
  if (std::string named = LocalSongFile(song); !named.empty()) return named;
  const auto found = FoundLocal.find({ServiceOf(song), song.id});
  if (found == FoundLocal.end()) return "";
  // The remembered path goes through LocalSongFile on a copy of the song, so it meets the same
  // conditions as a path the song names itself. FoundLocal is kept in memory only and starts empty
  // with each run.
  Song known = song;
  known.localPath = found->second;
  return LocalSongFile(known);
}

const char* DownloadFaultText(DownloadFault fault) {
  switch (fault) {
    case DownloadFault::None:
      return "";
    case DownloadFault::Network:
      return "网络错误";
    case DownloadFault::DiskFull:
      return "磁盘已满";
    case DownloadFault::FolderUnwritable:
      return "文件夹无法写入";
    case DownloadFault::TooLarge:
      return "文件过大";
    case DownloadFault::NotAudio:
      return "不是音频文件";
    case DownloadFault::Incomplete:
      return "下载不完整";
    case DownloadFault::Canceled:
      return "已取消";
    case DownloadFault::PartBusy:
      return "另一个播放器正在下载此歌曲";
    case DownloadFault::FolderRefused:
      return "下载文件夹不可用";
    case DownloadFault::LocalFile:
      return "本地歌曲";
  }
  // Reached by a number without an enumerator, which is possible because OpenDownloads casts the
  // stored number unchecked.
  return "";
}

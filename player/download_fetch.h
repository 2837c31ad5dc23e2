// One download, run on a work item: the song's detail, lyrics and cover, then
// its stream into "<name>.<id>.part" in the download folder, checked (audio,
// the announced length, room on the disk, a size cap), tagged and renamed to
// its final name, which is never one already taken. A failure removes the
// partial file; nothing half-written ever has a final name.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "platform/win32.h"
#include "service/song.h"

// Why a download ended; stored as its number.
enum class DownloadFault {
  None = 0,
  Network = 1,
  DiskFull = 2,
  FolderUnwritable = 3,
  TooLarge = 4,
  NotAudio = 5,
  Incomplete = 6,
  Canceled = 7,
  PartBusy = 8,       // another download (another player's) is writing this song's partial file
  FolderRefused = 9,  // the folder is "/", a system folder or outside the home folder
  LocalFile = 10,     // the service on this machine plays it from a file here: nothing is fetched
};

struct DownloadJob {
  uint64_t key = 0;    // the GUI thread's number for it
  Song song;           // the listed texts; the detail's title and cover win
  std::string folder;  // "" when the download folder was refused
  std::string detailUrl, lyricsUrl, streamUrl;
  std::string etag;            // a partial file of this stream may be resumed
  bool apiOnLoopback = false;  // a file the detail names is then believed
  int stallSeconds = 20;
  int64_t minFreeBytes = 100LL << 20;
  int64_t maxBytes = 500LL << 20;
  std::atomic<bool> cancel{false};  // set by the GUI thread, read by the transfer
};

struct DownloadProgress {
  uint64_t key = 0;
  int64_t bytes = 0;  // in the partial file so far
  int64_t total = 0;  // announced; 0 when unknown
  int64_t bytesPerSecond = 0;
  std::string etag;
};

struct DownloadOutcome {
  uint64_t key = 0;
  DownloadFault fault = DownloadFault::None;
  std::string path;  // the final file; with LocalFile, the service's own
  int64_t size = 0;
  Song song;  // the texts the file was named and tagged with
};

// The whole download, on the calling thread; `progress` is called a few times a second.
DownloadOutcome RunDownload(DownloadJob& job, const std::function<void(const DownloadProgress&)>& progress);

// RunDownload on a work item, posting WM_DOWNLOAD_PROGRESS and then WM_DOWNLOAD_DONE to `window`.
void StartDownloadFetch(HWND window, std::shared_ptr<DownloadJob> job);
std::unique_ptr<DownloadProgress> TakeDownloadProgress(LPARAM progress);
std::unique_ptr<DownloadOutcome> TakeDownloadOutcome(LPARAM outcome);

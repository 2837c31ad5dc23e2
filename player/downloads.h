// The download queue, on the GUI thread: songs asked for are kept in the
// user's store, two run at a time on work items (player/download_fetch.h),
// and their progress and end come back as posted messages. Pending ones are
// taken up again at the next start, resuming their partial files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/win32.h"
#include "player/download_fetch.h"
#include "service/song.h"

constexpr int DownloadsAtOnce = 2;

enum class DownloadState { Queued, Running, Done, Failed };

struct DownloadEntry {
  Song song;
  DownloadState state = DownloadState::Queued;
  DownloadFault fault = DownloadFault::None;
  std::string path;  // the finished file
  int64_t size = 0;  // finished: its bytes; running: bytes so far
  int64_t total = 0;
  int64_t bytesPerSecond = 0;
  std::string etag;
  int64_t at = 0;
  std::shared_ptr<DownloadJob> job;  // while running
};

// Every download of the service in use, oldest first.
extern std::vector<DownloadEntry> Downloads;

// Reads the store (MyMusicStore, opened first) and starts the pending ones; their
// messages go to the player's mailbox, which hands them to HandleDownloadMessage.
void OpenDownloads();
// A song already downloaded (its file still there) or on its way is not asked again; a failed one is
// retried. A song the local service plays from a file here (SongLocalFile) is passed over, and one found
// so only by its download's detail is forgotten at once. Returns how many were queued.
void QueueDownload(const Song& song);
int QueueDownloads(const std::vector<Song>& songs);
void RetryDownload(const Song& song);
// Stops it if it runs (its partial file is removed) and forgets it; a finished file stays.
void RemoveDownloadEntry(const Song& song);
bool HandleDownloadMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// The finished download's file when it is still a regular file (not a link), else "".
std::string DownloadedFile(const Song& song);
// The file a music service on this machine plays the song from (service/local_song.h), named by
// the song's reply or found by a download of it; "" for a song to download.
std::string SongLocalFile(const Song& song);
// The entry of a song, or null.
const DownloadEntry* FindDownload(const Song& song);
// "网络错误", "磁盘已满", ...
const char* DownloadFaultText(DownloadFault fault);
// An entry that changed is announced as EventDownloads.

// Keeps the served catalog in step with the music folder: a rescan at start
// and after every change the folder's watch reports (inotify on every
// subfolder, later ones included; an overflowing event queue asks for a
// rescan too). A rescan reads the tags only of files that changed.
#pragma once
#include <atomic>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "library/live_catalog.h"
#include "library/scan.h"

namespace library {

class FolderKeeper {
 public:
  FolderKeeper(std::filesystem::path folder, LiveCatalog& live, WarningSink warn);
  ~FolderKeeper();

  // Watches from now on, then rescans: a change made before the watches were
  // set, even right after a first scan, is not lost.
  void Start();
  void Stop();
  // How many rescans have finished (for tests, the benchmark and /library/status).
  int rescans() const { return rescans_; }
  // A rescan asked for by the listener (/library/rescan): done soon, on the keeper's thread.
  void RequestRescan();
  // True from a rescan's request, or the start of any rescan, to its end.
  bool scanning() const { return scanning_ || rescanAsked_; }

 private:
  void Run();
  void WatchFolders(const std::filesystem::path& folder);
  // Reads the events that came; drops the watches of folders moved away.
  void TakeEvents();
  void Unwatch(const std::filesystem::path& folder);
  void Rescan();

  std::filesystem::path folder_;
  LiveCatalog& live_;
  WarningSink warn_;
  int inotify_ = -1;
  int wake_ = -1;
  bool warnedLimit_ = false;
  std::unordered_map<int, std::filesystem::path> watched_;  // by watch descriptor
  std::atomic<bool> stopping_ = false;
  std::atomic<int> rescans_ = 0;
  std::atomic<bool> rescanAsked_ = false;
  std::atomic<bool> scanning_ = false;
  std::thread thread_;
};

}  // namespace library

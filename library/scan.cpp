/*
 * Compares a music folder with what is already known of it and reads tags only where something
 * differs. ScanFolderChanges lists the audio files, sorts them by relative path and goes through
 * them in batches: unchanged files are passed over, the others are read by two threads and become
 * songs. Every id met goes into `taken`, which keeps ids unique and at the end shows which known
 * songs are gone. ScanMusicFolder applies these changes to an earlier catalog and builds a new
 * one.
 */
#include "library/scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/audio_format.h"
#include "library/lyric_files.h"
#include "library/served_folders.h"
#include "library/tags.h"
#include "library/text.h"

namespace fs = std::filesystem;

namespace library {

namespace {

// Bounds both the files examined before a round of tag reading and the songs gathered before they
// go to the sink.
constexpr size_t kSongsPerBatch = 2000;

// Each file's path in the folder, and where it is read: a linked song is
// served from where its link points, since requests never follow links. Its
// name, lyrics files and folder cover are the link's, found in the folder.
using FoundFile = std::pair<fs::path, fs::path>;

// `followLinks`: the served folder is a folder of links (served_folders.h), followed at its top only.
void CollectSongFiles(const fs::path& folder, const WarningSink& warn, std::vector<FoundFile>& files,
                      bool followLinks = false) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    warn("skipping folder " + folder.string() + ": " + ec.message());
    return;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code typeError;
    // Below the top level linked folders are not entered, so a link back to a parent cannot make
    // the recursion endless. The recursive call leaves followLinks at false, which is what limits
    // following to the top.
    if (!followLinks && entry.is_symlink(typeError) && entry.is_directory(typeError)) continue;
    if (entry.is_directory(typeError))
      CollectSongFiles(entry.path(), warn, files);
    else if (entry.is_regular_file(typeError) && AudioFormatOf(entry.path()))
      files.emplace_back(entry.path(),
                         entry.is_symlink(typeError) ? fs::canonical(entry.path(), typeError) : entry.path());
  }
  // A failed increment also makes the iterator equal to `end`, so the loop stops and the error is
  // reported here. The files found before it are kept.
  if (ec) warn("stopped reading folder " + folder.string() + ": " + ec.message());
}

// A file that needs its tags read, with what was learnt of it before. `known` points into the
// caller's map, which must stay unchanged during the scan; it is null for a new file. After
// reading, either `tags` is set or `problem` says why not.
struct ToRead {
  size_t index;  // in the scan's list of files
  fs::path listed;
  struct stat info;
  const KnownFile* known;
  LyricFiles lyricFiles;
  std::optional<SongTags> tags{};
  std::string problem{};
};

// Tag reading is most of a first scan: the files are shared by two threads.
void ReadTags(const std::vector<std::pair<std::string, fs::path>>& named, std::vector<ToRead>& files,
              const std::atomic<bool>* cancel) {
  // One thread takes the even places and the other the odd: of five files, 0, 2, 4 and 1, 3. No
  // element is touched by both, so no lock is needed, as long as the vector is not resized
  // meanwhile.
  auto read = [&](size_t from) {
    for (size_t k = from; k < files.size() && !(cancel && *cancel); k += 2)
      files[k].tags = ReadSongTags(named[files[k].index].second, files[k].listed, files[k].problem);
  };
  if (files.size() < 2) return read(0);
  std::thread helper(read, 1);
  read(0);
  helper.join();
}

// Tries attempt 0, 1, 2 and so on until an id is free. The result depends on which ids were taken
// before, hence on the order of the files.
uint64_t UniqueId(const std::unordered_set<uint64_t>& taken, const std::string& relativePath) {
  for (int attempt = 0;; ++attempt) {
    uint64_t id = SongIdFromRelativePath(relativePath, attempt);
    if (!taken.count(id)) return id;
  }
}

KnownFiles KnownFilesOf(const Catalog& catalog) {
  KnownFiles known;
  for (const Song& song : catalog.songs)
    known[song.relativePath] = {song.id,     song.size,  song.modifiedNs, song.path.string(),
                                song.device, song.inode, song.lyricFiles};
  return known;
}

}  // namespace

bool CanReadFolder(const fs::path& folder, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder.string() + " is not a folder" + (ec ? " (" + ec.message() + ")" : "");
    return false;
  }
  // A folder can exist and still refuse to be listed; opening it is what shows that.
  fs::directory_iterator probe(folder, ec);
  if (ec) {
    error = "cannot read folder " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::optional<FolderChanges> ScanFolderChanges(const fs::path& folder, const WarningSink& warn,
                                               std::string& error, const KnownFiles& known,
                                               const std::atomic<bool>* cancel, const ChangeSink& store) {
  // Must come first: CollectSongFiles only warns about a folder it cannot open, and the empty list
  // would then report every known song as gone.
  if (!CanReadFolder(folder, error)) return std::nullopt;

  const fs::path root = fs::absolute(folder).lexically_normal();
  std::vector<FoundFile> files;
  CollectSongFiles(root, warn, files, IsFolderOfLinks(root));
  // Sorted, so ids resolve collisions the same way on every start.
  std::vector<std::pair<std::string, fs::path>> named;
  named.reserve(files.size());
  for (auto& [inFolder, served] : files) {
    // The served path is empty when a link's target could not be resolved.
    if (!served.empty())
      named.emplace_back(inFolder.lexically_relative(root).generic_string(), std::move(served));
  }
  files = {};
  std::sort(named.begin(), named.end());

  FolderChanges changes;
  LyricFolders lyricFolders;
  std::unordered_set<uint64_t> taken;
  taken.reserve(named.size());
  for (size_t first = 0; first < named.size(); first += kSongsPerBatch) {
    // Files whose size or time changed, or that are new, have their tags
    // read, two at a time.
    std::vector<ToRead> toRead;
    for (size_t i = first; i < std::min(named.size(), first + kSongsPerBatch); ++i) {
      if (cancel && *cancel) {
        error = "the scan was stopped";
        return std::nullopt;
      }
      auto& [relative, path] = named[i];
      struct stat info {};
      // A file that vanished since the listing is skipped without entering `taken`, so if it was
      // known it ends up among the gone.
      if (stat(path.c_str(), &info) != 0) {
        warn("skipping " + path.string() + ": " + std::strerror(errno));
        continue;
      }
      // Whole nanoseconds: 5 s and 20 ns give 5000000020. The song stored below uses the same
      // formula; if the two differed, every file would look changed on the next scan.
      int64_t modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      auto same = known.find(relative);
      fs::path listed = root / relative;
      LyricFiles lyricFiles = FindLyricFiles(listed, lyricFolders.NamesIn(listed.parent_path()));
      // The lyrics signature is part of the comparison, so a lyrics file added beside an untouched
      // song has that song read again.
      if (same != known.end() && !taken.count(same->second.id) &&
          same->second.size == uint64_t(info.st_size) && same->second.modifiedNs == modifiedNs &&
          same->second.path == path.native() && same->second.lyricFiles == lyricFiles.signature) {
        taken.insert(same->second.id);
        // Same content under another device or inode number: only these two are reported, and the
        // tags are not read again.
        if (same->second.device != uint64_t(info.st_dev) || same->second.inode != uint64_t(info.st_ino))
          changes.moved.push_back({same->second.id, uint64_t(info.st_dev), uint64_t(info.st_ino)});
        continue;
      }
      toRead.push_back(
          {i, std::move(listed), info, same == known.end() ? nullptr : &same->second, std::move(lyricFiles)});
    }
    ReadTags(named, toRead, cancel);
    // Needed before the results are used: a stopped ReadTags leaves files without tags, which
    // would otherwise be taken for unreadable and reported as gone.
    if (cancel && *cancel) {
      error = "the scan was stopped";
      return std::nullopt;
    }
    for (ToRead& file : toRead) {
      auto& [relative, path] = named[file.index];
      if (!file.tags) {
        warn("skipping " + path.string() + ": " + file.problem);
        continue;
      }
      Song song;
      // A changed file keeps its known id unless another file in this scan already holds it, so
      // references to the song survive an edit of its tags.
      song.id = file.known && !taken.count(file.known->id) ? file.known->id : UniqueId(taken, relative);
      taken.insert(song.id);
      song.relativePath = relative;
      song.size = uint64_t(file.info.st_size);
      song.modifiedNs = int64_t(file.info.st_mtim.tv_sec) * 1000000000 + file.info.st_mtim.tv_nsec;
      // The name comes from the listed path, so a linked song is called after its link and not
      // after the target.
      song.title =
          file.tags->title.empty() ? ValidUtf8(file.listed.stem().string()) : std::move(file.tags->title);
      song.artists = std::move(file.tags->artists);
      song.album = std::move(file.tags->album);
      song.durationMs = file.tags->durationMs;
      song.coverExt = std::move(file.tags->coverExt);
      song.hasLyrics = file.tags->lyrics || !file.lyricFiles.lyrics.empty();
      song.lyricFiles = std::move(file.lyricFiles.signature);
      song.gains = file.tags->gains;
      song.device = uint64_t(file.info.st_dev);
      song.inode = uint64_t(file.info.st_ino);
      song.path = std::move(path);
      song.listedPath = std::move(file.listed);
      changes.read.push_back(std::move(song));
    }
    // Counts songs gathered over several batches: 1500 and then 1500 more are stored together as
    // 3000. What was stored is cleared, so with a sink the returned changes hold only the rest.
    // Without one, everything stays in `changes`.
    if (store && changes.read.size() >= kSongsPerBatch) {
      store(changes);
      changes.read.clear();
      changes.moved.clear();
    }
  }
  // Runs after all batches, when `taken` is complete. A known song whose file was removed, skipped
  // or could not be read is listed here.
  for (const auto& [relative, file] : known) {
    if (!taken.count(file.id)) changes.gone.push_back(file.id);
  }
  return changes;
}

std::optional<Catalog> ScanMusicFolder(const fs::path& folder, const WarningSink& warn, std::string& error,
                                       const Catalog* known, const std::atomic<bool>* cancel) {
  // Passes no sink, so the returned changes are complete and can be applied in one go.
  std::optional<FolderChanges> changes =
      ScanFolderChanges(folder, warn, error, known ? KnownFilesOf(*known) : KnownFiles(), cancel);
  if (!changes) return std::nullopt;
  std::unordered_map<uint64_t, Song> songs;
  if (known) {
    for (const Song& song : known->songs) songs.emplace(song.id, song);
  }
  // Gone songs leave first, then moved ones are updated, then read ones replace or join the rest.
  // Moved ids come from the known catalog, so the lookups below find existing songs.
  for (uint64_t id : changes->gone) songs.erase(id);
  for (const MovedFile& moved : changes->moved) {
    songs[moved.id].device = moved.device;
    songs[moved.id].inode = moved.inode;
  }
  for (Song& song : changes->read) songs[song.id] = std::move(song);
  std::vector<Song> ordered;
  for (auto& [id, song] : songs) ordered.push_back(std::move(song));
  // The hash map has no useful order; sorting by relative path gives the catalog the same order
  // each time.
  std::sort(ordered.begin(), ordered.end(),
            [](const Song& a, const Song& b) { return a.relativePath < b.relativePath; });
  Catalog catalog;
  for (Song& song : ordered) catalog.Add(std::move(song));
  return catalog;
}

}  // namespace library

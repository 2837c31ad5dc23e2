/*
 * Turns playlist commands into store changes, and reads and writes playlist files in the
 * background. A command runs on the store at once, then sets Notice and announces EventPlaylists,
 * whether it succeeded or was refused. An import or export fills a heap job on the GUI thread, a
 * work item does the file and network work, and the job comes back as a mailbox message to
 * HandlePlaylistMessage. Exactly one side owns the job at a time, and the store and Notice are
 * touched on the GUI thread alone.
 */
#include "player/playlists.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "base/app_messages.h"
#include "player/downloads.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_events.h"
#include "player/queue_edit.h"
#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/playlist_files.h"
#include "service/search.h"
#include "service/settings.h"

namespace {

std::string Notice;

// The notice is replaced even by an empty one, so a command with nothing to say also clears an
// older text nobody took. It is set before the announcement because subscribers may take it while
// they are told.
void Changed(const std::string& notice = "") {
  Notice = notice;
  AnnouncePlayer(EventPlaylists);
}

// Passes a stored result through in silence and leaves the success notice to the caller. A refusal
// is announced here, with a general text when the result has none of its own.
bool Said(StoreResult result) {
  if (result == StoreResult::Stored) return true;
  Changed(*StoreResultText(result) ? StoreResultText(result) : "无法保存歌单");
  return false;
}

// A song that names no service is taken to come from the configured host, so the stored entry
// still says where its id belongs.
PlaylistEntry EntryOf(const Song& song, int64_t at) {
  PlaylistEntry entry;
  entry.song = StoredSong{song.id,       song.service.empty() ? ApiHostSetting() : song.service,
                          song.title,    song.artists,
                          song.album,    song.durationMs,
                          song.coverUrl, at};
  return entry;
}

// Up to 100 UTF-8 characters of `name`, never cut inside one.
std::string Clipped(const std::string& name) {
  size_t at = 0;
  for (int chars = 0; at < name.size() && chars < MaxPlaylistNameChars; ++chars) {
    // One lead byte is taken, then its continuation bytes (10xxxxxx). A three-byte character thus
    // advances `at` by 3 but counts as one.
    ++at;
    while (at < name.size() && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) ++at;
  }
  return name.substr(0, at);
}

std::string Folded(const std::string& text) {
  std::string folded;
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can give for UTF-8 bytes.
  for (const char c : text) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// The service's song for a line of the file, or one with id 0.
Song Match(const PlaylistItem& item) {
  // A path is the surer key and is asked first; a miss falls through to the search. One line can
  // therefore cost two requests, which is why this runs on the work item.
  if (!item.path.empty()) {
    const HttpReply reply = ApiGet(SongByPathPrefix + UrlEncode(item.path));
    Song song = ReadPathSong(reply.text);
    if (song.id != 0) return song;
  }
  if (item.title.empty()) return Song();
  const std::string keywords = item.artist.empty() ? item.title : item.title + " " + item.artist;
  for (Song& song : ReadSearchSongs(ApiGet("/search?limit=30&keywords=" + UrlEncode(keywords)).text)) {
    // Apart from case the title must be equal, and one of the song's artists must equal the line's
    // artist. The first hit in the service's order wins; a line without an artist accepts any.
    if (Folded(song.title) != Folded(item.title)) continue;
    bool artistAgrees = item.artist.empty();
    for (const std::string& artist : song.artists) artistAgrees |= Folded(artist) == Folded(item.artist);
    if (artistAgrees) return song;
  }
  return Song();
}

// The mailbox is looked up on the GUI thread when the job starts: a work item only posts to it.
struct ImportJob {
  HWND mailbox = nullptr;
  std::string path;
  PlaylistFault fault = PlaylistFault::None;
  std::string name;
  std::vector<PlaylistEntry> entries;
  int matched = 0;
};

DWORD RunImport(LPVOID context) {
  std::unique_ptr<ImportJob> job(static_cast<ImportJob*>(context));
  const PlaylistRead read = ReadPlaylistFile(job->path);
  job->fault = read.fault;
  // A file without a title of its own lends its name: road.m3u becomes "road". Clipping comes
  // before the validity check, so the check sees the name that will be stored.
  job->name = Clipped(read.title.empty() ? std::filesystem::path(job->path).stem().string() : read.title);
  if (!ValidPlaylistName(job->name)) job->name = "playlist";
  const int64_t now = StoreNow();
  for (const PlaylistItem& item : read.items) {
    const Song song = Match(item);
    if (song.id != 0) {
      job->entries.push_back(EntryOf(song, now));
      ++job->matched;
      continue;
    }
    // Kept as the file gave it, greyed, so nothing the listener had is dropped.
    PlaylistEntry entry;
    entry.song.service = ApiHostSetting();
    entry.song.title =
        item.title.empty() ? std::filesystem::path(item.location).filename().string() : item.title;
    if (!item.artist.empty()) entry.song.artists = {item.artist};
    entry.song.album = item.album;
    entry.song.durationMs = item.durationMs > 0 ? item.durationMs : 0;
    entry.song.at = now;
    entry.text = item.artist.empty() ? entry.song.title : item.artist + " - " + entry.song.title;
    job->entries.push_back(std::move(entry));
  }
  // Once posted, the job belongs to the message. If the post fails, the unique_ptr still holds it
  // and frees it on return.
  if (PostMessageA(job->mailbox, WM_PLAYLIST_IMPORTED, 0, reinterpret_cast<LPARAM>(job.get()))) job.release();
  return 0;
}

struct ExportJob {
  HWND mailbox = nullptr;
  std::string path;
  std::vector<ExportItem> items;
  std::vector<int64_t> askPath;  // per item: the song whose file the service names, 0 for none
  bool written = false;
  std::string error;
};

DWORD RunExport(LPVOID context) {
  std::unique_ptr<ExportJob> job(static_cast<ExportJob*>(context));
  for (size_t i = 0; i < job->items.size(); ++i) {
    // An item with 0 here already has a local file as its location and needs no request.
    if (job->askPath[i] == 0) continue;
    const std::string path = ReadDetailPath(ApiGet(SongDetailPath(job->askPath[i])).text);
    job->items[i].location = path.empty() ? SongStreamUrl(job->askPath[i]) : path;
  }
  job->written = WritePlaylistFile(job->path, job->items, job->error);
  if (PostMessageA(job->mailbox, WM_PLAYLIST_EXPORTED, 0, reinterpret_cast<LPARAM>(job.get()))) job.release();
  return 0;
}

// These free the job of a message that is discarded instead of handled; the type must match the
// one its work item posted.
void FreeImport(LPARAM job) { delete reinterpret_cast<ImportJob*>(job); }
void FreeExport(LPARAM job) { delete reinterpret_cast<ExportJob*>(job); }

std::string Quoted(const std::string& utf8Name) { return "“" + FromUtf8(utf8Name.c_str()) + "”"; }

void ApplyImport(std::unique_ptr<ImportJob> job) {
  switch (job->fault) {
    case PlaylistFault::None:
      break;
    case PlaylistFault::TooLarge:
      return Changed("歌单文件超过20MB，未导入");
    case PlaylistFault::TooManyLines:
      return Changed("歌单文件超过100000行，未导入");
    case PlaylistFault::UnknownFormat:
      return Changed("只能导入M3U、M3U8、PLS和XSPF歌单");
    case PlaylistFault::CannotOpen:
    case PlaylistFault::Unreadable:
      return Changed("无法读取歌单文件");
  }
  const int64_t id = CreatePlaylist(MyMusicStore, job->name, StoreNow(), job->entries);
  if (id == 0) return Changed("无法保存歌单");
  // `matched` grows only together with `entries`, so the subtraction cannot wrap: 12 entries with
  // 9 matched report 3 not found.
  const std::string unmatched = std::to_string(job->entries.size() - job->matched);
  Changed("已导入歌单" + Quoted(job->name) + "（" + std::to_string(job->entries.size()) + "首，" + unmatched +
          "首未找到）");
}

}  // namespace

std::vector<StoredPlaylist> ListPlaylists() { return Playlists(MyMusicStore); }

std::vector<PlaylistEntry> PlaylistContent(int64_t playlist) {
  return PlaylistEntries(MyMusicStore, playlist);
}

StoredPlaylist FindPlaylist(int64_t playlist) {
  for (StoredPlaylist& list : ListPlaylists()) {
    if (list.id == playlist) return list;
  }
  return {};
}

Song SongOfEntry(const PlaylistEntry& entry) {
  const StoredSong& s = entry.song;
  return Song{s.id, s.service, s.title, s.artists, s.album, s.durationMs, s.coverUrl, ""};
}

int64_t MakePlaylist(const std::string& name, const std::vector<Song>& songs) {
  std::vector<PlaylistEntry> entries;
  const int64_t now = StoreNow();
  for (const Song& song : songs) entries.push_back(EntryOf(song, now));
  // All entries carry the same time as the playlist itself, since the clock is read once.
  const int64_t id = CreatePlaylist(MyMusicStore, name, now, entries);
  if (id == 0) {
    Changed("无法保存歌单");
    return 0;
  }
  Changed();
  return id;
}

bool AddToPlaylist(int64_t playlist, const Song& song) {
  if (!Said(AppendToPlaylist(MyMusicStore, playlist, {EntryOf(song, StoreNow())}, StoreNow()))) return false;
  Changed("已添加到歌单" + Quoted(FindPlaylist(playlist).name));
  return true;
}

bool RenamePlaylistTo(int64_t playlist, const std::string& name) {
  if (!Said(RenamePlaylist(MyMusicStore, playlist, name, StoreNow()))) return false;
  Changed();
  return true;
}

bool RemovePlaylist(int64_t playlist) {
  if (!Said(DeletePlaylist(MyMusicStore, playlist))) return false;
  Changed();
  return true;
}

bool RemovePlaylistEntryAt(int64_t playlist, int position) {
  if (!Said(RemovePlaylistEntry(MyMusicStore, playlist, position, StoreNow()))) return false;
  Changed();
  return true;
}

bool MovePlaylistEntryTo(int64_t playlist, int from, int to) {
  if (!Said(MovePlaylistEntry(MyMusicStore, playlist, from, to, StoreNow()))) return false;
  Changed();
  return true;
}

void PlayPlaylist(int64_t playlist, int start) {
  std::vector<Song> songs;
  int index = 0;
  const std::vector<PlaylistEntry> entries = PlaylistContent(playlist);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].Matched()) continue;
    // `start` counts all entries but the queue holds only matched ones, so the index is recounted.
    // With A, an unmatched line, B and C, start 1 gives index 1, which is B; start 3 gives index
    // 2, which is C.
    if (static_cast<int>(i) < start) index = static_cast<int>(songs.size()) + 1;
    songs.push_back(SongOfEntry(entries[i]));
  }
  if (songs.empty()) return;
  // When no matched entry lies at or after `start`, index equals the queue's size, and play begins
  // at the first song.
  PlaySongList(songs, index < static_cast<int>(songs.size()) ? index : 0);
}

void DownloadPlaylist(int64_t playlist) {
  std::vector<Song> songs;
  for (const PlaylistEntry& entry : PlaylistContent(playlist)) {
    if (entry.Matched()) songs.push_back(SongOfEntry(entry));
  }
  QueueDownloads(songs);
}

void ImportPlaylistFile(const std::string& path) {
  // Registered before the work is queued, so the message has its way of being freed before it can
  // exist.
  SetMessageDataFree(WM_PLAYLIST_IMPORTED, FreeImport);
  auto job = std::make_unique<ImportJob>();
  job->mailbox = PlayerMailbox();
  job->path = path;
  // The work item may finish and free the job before this line ends; release() only forgets the
  // pointer and does not touch the job. If queueing fails, the job is freed here.
  if (QueueUserWorkItem(RunImport, job.get(), WT_EXECUTELONGFUNCTION)) job.release();
}

void ExportPlaylistFile(int64_t playlist, const std::string& path) {
  SetMessageDataFree(WM_PLAYLIST_EXPORTED, FreeExport);
  auto job = std::make_unique<ExportJob>();
  job->mailbox = PlayerMailbox();
  job->path = path;
  for (const PlaylistEntry& entry : PlaylistContent(playlist)) {
    // Both vectors are filled for matched entries only and in step, as RunExport pairs them by
    // index.
    if (!entry.Matched()) continue;
    const Song song = SongOfEntry(entry);
    std::string artist;
    for (const std::string& name : song.artists) artist += (artist.empty() ? "" : ", ") + name;
    // A downloaded file first, else the file the service plays it from (asked on the work item).
    const std::string file = DownloadedFile(song);
    job->items.push_back({file, song.title, artist, song.album, song.durationMs});
    job->askPath.push_back(file.empty() ? song.id : 0);
  }
  if (QueueUserWorkItem(RunExport, job.get(), WT_EXECUTELONGFUNCTION)) job.release();
}

bool HandlePlaylistMessage(UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_PLAYLIST_IMPORTED) {
    // Ownership is taken back from the message, so the job is freed however ApplyImport returns.
    ApplyImport(std::unique_ptr<ImportJob>(reinterpret_cast<ImportJob*>(lParam)));
    return true;
  }
  if (msg == WM_PLAYLIST_EXPORTED) {
    std::unique_ptr<ExportJob> job(reinterpret_cast<ExportJob*>(lParam));
    const std::string name = FromUtf8(std::filesystem::path(job->path).filename().string().c_str());
    std::fprintf(stderr, "sonabri: playlist exported to %s: %s\n", job->path.c_str(),
                 job->written ? "written" : job->error.c_str());
    Changed(job->written ? "已导出到" + name : "导出失败：" + FromUtf8(job->error.c_str()));
    return true;
  }
  return false;
}

std::string TakePlaylistNotice() { return std::exchange(Notice, std::string()); }

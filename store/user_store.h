// The user's own store: hearts, dislikes and recent plays in one SQLite file
// under $XDG_DATA_HOME/sonabri/. Every change is one transaction; queries are
// short, so the GUI thread may ask them directly. Texts are UTF-8.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

// A song as the store keeps it (the player converts from its Song record).
struct StoredSong {
  int64_t id = 0;
  std::string service;  // the API host it came from
  std::string title;
  std::vector<std::string> artists;
  std::string album;
  int64_t durationMs = 0;
  std::string coverUrl;
  int64_t at = 0;  // when it was hearted, played or disliked: Unix seconds
};

enum class StoreChangeKind { Heart, Unheart, Played, RemovePlayed, ClearPlayed, Dislike };

// A change that found the file busy waits here, in order, for RetryStoreChanges.
struct StoreChange {
  StoreChangeKind kind;
  StoredSong song;  // for ClearPlayed only `service` counts
};

// Why a store that shows its songs takes no change: the file was kept, never set aside.
enum class StoreRefusal { None, DiskFull, ReadOnly, Busy, Unwritable };

struct UserStore {
  sqlite3* db = nullptr;
  std::string path;
  std::vector<StoreChange> pending;
  StoreRefusal refusal = StoreRefusal::None;  // opened read-only for this reason
  bool refusalSaid = false;                   // the one log line of a refused change
};

// DiskFull and ReadOnly: the change was refused and is not kept; the caller tells the user.
enum class StoreResult { Stored, Waiting, Failed, DiskFull, ReadOnly };
// "无法保存：磁盘已满", "无法保存：文件只读", "" for the others.
const char* StoreResultText(StoreResult result);

// The most recent plays kept per service.
constexpr int MaxRecentPlays = 100;
// The longest a change waits for another player's write on the GUI thread.
constexpr int StoreBusyWaitMs = 200;
// The longest the start waits for another program's write before opening the file read-only.
constexpr int StoreOpenWaitMs = 5000;

// $XDG_DATA_HOME/sonabri/user.sqlite, $HOME/.local/share/... without it.
std::string DefaultUserStorePath();
// Opens (making folders and tables as needed). A file SQLite calls damaged or not a database, or
// someone else's, is renamed "<name>.bad-<UTC time>", said on stderr, and a fresh one started.
// A busy file is waited for up to StoreOpenWaitMs; a full disk, a read-only file or a file still
// busy opens read-only (`refusal` says why) with its songs, and every change is refused.
bool OpenUserStore(UserStore& store, const std::string& path);
void CloseUserStore(UserStore& store);

// Each is one transaction; a busy file queues it (Waiting) for RetryStoreChanges.
StoreResult SubmitStoreChange(UserStore& store, StoreChange change);
// Applies the queued changes in order; false while some still wait.
bool RetryStoreChanges(UserStore& store);

// A download as the store keeps it: pending ones are taken up again at the next start.
enum class StoredDownloadState { Pending = 0, Done = 1, Failed = 2 };
struct StoredDownload {
  StoredSong song;  // `at`: when it was asked for
  StoredDownloadState state = StoredDownloadState::Pending;
  std::string path;  // the finished file
  int64_t size = 0;  // its bytes
  int fault = 0;     // why it failed, the player's own number
  std::string etag;  // the stream's, for resuming its part file
};

// Each one transaction; false when the file would not take it.
bool PutDownload(UserStore& store, const StoredDownload& download);
bool RemoveDownload(UserStore& store, const std::string& service, int64_t id);
// One service's downloads, oldest first.
std::vector<StoredDownload> StoredDownloads(const UserStore& store, const std::string& service);

// Queries of one service's entries, newest first. A queued change counts already.
bool IsHearted(const UserStore& store, const std::string& service, int64_t id);
bool IsDisliked(const UserStore& store, const std::string& service, int64_t id);
std::vector<StoredSong> HeartedSongs(const UserStore& store, const std::string& service);
std::vector<StoredSong> RecentPlays(const UserStore& store, const std::string& service);
int64_t HeartCount(const UserStore& store, const std::string& service);

// The listener's own playlists. An entry is a whole song record, or for an
// imported line that matched nothing (song.id 0) the text it came with.
struct PlaylistEntry {
  StoredSong song;   // `at`: when it was added
  std::string text;  // an unmatched entry's text; "" for a song
  bool Matched() const { return song.id != 0; }
};

struct StoredPlaylist {
  int64_t id = 0;
  std::string name;
  int64_t created = 0, changed = 0;  // Unix seconds
  int64_t count = 0;                 // entries
  std::string coverUrl;              // of the first entry that has one
};

// A name holds 1 to 100 characters (UTF-8); duplicates are allowed.
constexpr int MaxPlaylistNameChars = 100;
bool ValidPlaylistName(const std::string& name);

// Each is one transaction. The new playlist's id, or 0 when the file would not take it.
int64_t CreatePlaylist(UserStore& store, const std::string& name, int64_t now,
                       const std::vector<PlaylistEntry>& entries = {});
StoreResult RenamePlaylist(UserStore& store, int64_t playlist, const std::string& name, int64_t now);
StoreResult DeletePlaylist(UserStore& store, int64_t playlist);
StoreResult AppendToPlaylist(UserStore& store, int64_t playlist, const std::vector<PlaylistEntry>& entries,
                             int64_t now);
StoreResult RemovePlaylistEntry(UserStore& store, int64_t playlist, int position, int64_t now);
// `order` names each current position once, in the new order.
StoreResult ReorderPlaylist(UserStore& store, int64_t playlist, const std::vector<int>& order, int64_t now);
StoreResult MovePlaylistEntry(UserStore& store, int64_t playlist, int from, int to, int64_t now);

// Every playlist, most recently changed first.
std::vector<StoredPlaylist> Playlists(const UserStore& store);
std::vector<PlaylistEntry> PlaylistEntries(const UserStore& store, int64_t playlist);

// The queries: one service's entries, newest first.
#include "store/song_columns.h"

namespace {

// Row order comes entirely from the ORDER BY in `sql`. Any step result other than SQLITE_ROW ends
// the loop, so a read that fails yields the rows gathered until then, and a store that is not open
// yields none.
std::vector<StoredSong> ReadSongs(sqlite3* db, const char* sql, const std::string& service) {
  std::vector<StoredSong> songs;
  if (!db) return songs;
  StoreStatement read(db, sql);
  read.Bind(1, service);
  while (read.Step() == SQLITE_ROW) songs.push_back(ReadSongColumns(read));
  return songs;
}

bool HasRow(sqlite3* db, const char* sql, const std::string& service, int64_t id) {
  if (!db) return false;
  StoreStatement find(db, sql);
  find.Bind(1, service);
  find.Bind(2, id);
  return find.Step() == SQLITE_ROW;
}

// The last queued change of this song among `kinds`, or null.
const StoreChange* LastPending(const UserStore& store, const std::string& service, int64_t id,
                               StoreChangeKind set, StoreChangeKind unset) {
  // Searched from the back because one song may be queued several times: after Heart then Unheart,
  // the Unheart decides. The pointer leads into `pending`, so it holds only until that vector
  // changes.
  for (auto it = store.pending.rbegin(); it != store.pending.rend(); ++it) {
    if ((it->kind == set || it->kind == unset) && it->song.id == id && it->song.service == service)
      return &*it;
  }
  return nullptr;
}

}  // namespace

bool IsHearted(const UserStore& store, const std::string& service, int64_t id) {
  // A queued change outranks the table: with a row in hearts and an Unheart waiting, the answer is
  // false and no query runs.
  if (const StoreChange* queued =
          LastPending(store, service, id, StoreChangeKind::Heart, StoreChangeKind::Unheart)) {
    return queued->kind == StoreChangeKind::Heart;
  }
  return HasRow(store.db, "SELECT 1 FROM hearts WHERE service = ?1 AND id = ?2", service, id);
}

bool IsDisliked(const UserStore& store, const std::string& service, int64_t id) {
  // No kind undoes a dislike, so the same kind fills both places and any match means yes.
  if (LastPending(store, service, id, StoreChangeKind::Dislike, StoreChangeKind::Dislike)) return true;
  return HasRow(store.db, "SELECT 1 FROM dislikes WHERE service = ?1 AND id = ?2", service, id);
}

std::vector<StoredSong> HeartedSongs(const UserStore& store, const std::string& service) {
  // `at` counts whole seconds; rowid settles the order of songs hearted within the same one.
  return ReadSongs(store.db, "SELECT * FROM hearts WHERE service = ?1 ORDER BY at DESC, rowid DESC", service);
}

std::vector<StoredSong> RecentPlays(const UserStore& store, const std::string& service) {
  return ReadSongs(store.db, "SELECT * FROM plays WHERE service = ?1 ORDER BY at DESC, rowid DESC", service);
}

int64_t HeartCount(const UserStore& store, const std::string& service) {
  if (!store.db) return 0;
  StoreStatement count(store.db, "SELECT count(*) FROM hearts WHERE service = ?1");
  count.Bind(1, service);
  // count(*) gives one row even for an empty table, so anything but SQLITE_ROW is a failed read,
  // answered with 0.
  return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

// The listener's playlists: each change one transaction, whatever its size,
// so a reorder of thousands of entries is one commit.
#include <cerrno>
#include <functional>

#include "store/song_columns.h"

namespace {

// A playlist change is never queued: a busy file fails it.
StoreResult ResultOf(sqlite3* db, int rc) {
  const StoreResult result = StoreResultOf(db, rc);
  return result == StoreResult::Waiting ? StoreResult::Failed : result;
}

// `work` returns SQLITE_DONE or SQLITE_OK when all went in. A busy file is not queued here: the
// caller's view is read back from the store, so a change that did not go in is simply not shown.
StoreResult InTransaction(const UserStore& store, const std::function<int(sqlite3*)>& work) {
  // The work runs only while this connection holds the write lock, so what it reads cannot be
  // changed by another writer before the commit. Any code other than SQLITE_DONE or SQLITE_OK
  // undoes everything it wrote.
  sqlite3* db = store.db;
  if (!db) return StoreResult::Failed;
  // A refusal noted in the store is answered before any SQL runs, so the caller gets that reason
  // and not a plain read-only error.
  if (store.refusal == StoreRefusal::DiskFull) return StoreResult::DiskFull;
  if (store.refusal == StoreRefusal::ReadOnly) return StoreResult::ReadOnly;
  if (store.refusal != StoreRefusal::None) return StoreResult::Failed;
  int rc = ExecSql(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return ResultOf(db, rc);
  rc = work(db);
  if (rc == SQLITE_DONE || rc == SQLITE_OK) rc = ExecSql(db, "COMMIT");
  if (rc == SQLITE_OK) return StoreResult::Stored;
  // Worked out before the ROLLBACK, because StoreResultOf asks the connection for its last system
  // error and a further statement could change that.
  const StoreResult result = ResultOf(db, rc);
  ExecSql(db, "ROLLBACK");
  return result == StoreResult::Stored ? StoreResult::Failed : result;
}

// Stamps the playlist as changed and doubles as the check that it exists. SQLite counts a matched
// row even if its values stay the same, so a repeated `now` still gives 1.
int Touch(sqlite3* db, int64_t playlist, int64_t now) {
  StoreStatement touch(db, "UPDATE playlists SET changed = ?2 WHERE id = ?1");
  touch.Bind(1, playlist);
  touch.Bind(2, now);
  const int rc = touch.Step();
  if (rc != SQLITE_DONE) return rc;
  // A playlist deleted meanwhile takes no entries.
  return sqlite3_changes(db) == 1 ? SQLITE_DONE : SQLITE_NOTFOUND;
}

// Positions run from 0 without gaps, so the count is also the next free position: a list of 5
// entries holds 0 to 4 and the next one goes to 5.
int64_t EntryCount(sqlite3* db, int64_t playlist) {
  StoreStatement count(db, "SELECT count(*) FROM playlist_entries WHERE playlist = ?1");
  count.Bind(1, playlist);
  return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

// Inserts `entries` from `position` on, through one prepared statement.
int InsertEntries(sqlite3* db, int64_t playlist, int64_t position,
                  const std::vector<PlaylistEntry>& entries) {
  // BindSongColumns fixes ?1 to ?8, so the playlist, position and text take ?9 to ?11 although the
  // first two are the table's leading columns.
  StoreStatement put(db, "INSERT INTO playlist_entries VALUES(?9, ?10, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?11)");
  for (const PlaylistEntry& entry : entries) {
    // A stepped statement must be reset before it can be bound again. Old bindings survive the
    // reset, but all eleven are set anew for each entry.
    sqlite3_reset(put.stmt);
    BindSongColumns(put, entry.song);
    put.Bind(9, playlist);
    put.Bind(10, position++);
    put.Bind(11, entry.text);
    if (const int rc = put.Step(); rc != SQLITE_DONE) return rc;
  }
  // Also the answer for an empty list, so creating an empty playlist succeeds.
  return SQLITE_DONE;
}

std::vector<PlaylistEntry> ReadEntries(sqlite3* db, int64_t playlist) {
  std::vector<PlaylistEntry> entries;
  if (!db) return entries;
  // The columns are named because the table starts with playlist and position, while
  // ReadSongColumns expects the song in columns 0 to 7. Ordered this way, an entry's index in the
  // result equals its position.
  StoreStatement read(db,
                      "SELECT service, id, title, artists, album, duration_ms, cover_url, at, text"
                      " FROM playlist_entries WHERE playlist = ?1 ORDER BY position");
  read.Bind(1, playlist);
  while (read.Step() == SQLITE_ROW) {
    PlaylistEntry entry;
    entry.song = ReadSongColumns(read);
    entry.text = read.Text(8);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Call it only inside a transaction and with the entries already read: if the insert fails after
// the delete, the rollback is what brings the old entries back.
int Rewrite(sqlite3* db, int64_t playlist, const std::vector<PlaylistEntry>& entries) {
  StoreStatement clear(db, "DELETE FROM playlist_entries WHERE playlist = ?1");
  clear.Bind(1, playlist);
  if (const int rc = clear.Step(); rc != SQLITE_DONE) return rc;
  return InsertEntries(db, playlist, 0, entries);
}

// Counts UTF-8 characters; false for bytes that are not UTF-8.
bool CountChars(const std::string& text, int& chars) {
  chars = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length: 110 for two bytes, 1110 for three, 11110 for four.
    // The byte 0xC3 shifted right by 5 is 6, so it starts a pair. A continuation byte in lead
    // place gets 0 and is refused.
    const size_t length = lead < 0x80         ? 1
                          : (lead >> 5) == 6  ? 2
                          : (lead >> 4) == 14 ? 3
                          : (lead >> 3) == 30 ? 4
                                              : 0;
    // A sequence cut off by the end of the text is refused here, before the loop below would read
    // past it.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
    ++chars;
  }
  return true;
}

}  // namespace

bool ValidPlaylistName(const std::string& name) {
  int chars = 0;
  // The limit counts characters, not bytes, so a two-byte letter costs one. An empty name stops at
  // chars < 1.
  if (!CountChars(name, chars) || chars < 1 || chars > MaxPlaylistNameChars) return false;
  // A name made up only of spaces and tabs is refused.
  return name.find_first_not_of(" \t") != std::string::npos;
}

int64_t CreatePlaylist(UserStore& store, const std::string& name, int64_t now,
                       const std::vector<PlaylistEntry>& entries) {
  if (!ValidPlaylistName(name)) return 0;
  int64_t id = 0;
  const StoreResult result = InTransaction(store, [&](sqlite3* db) {
    StoreStatement make(db, "INSERT INTO playlists(name, created, changed) VALUES(?1, ?2, ?2)");
    make.Bind(1, name);
    make.Bind(2, now);
    if (const int rc = make.Step(); rc != SQLITE_DONE) return rc;
    // Read before the entries go in, since later inserts on the same connection can replace the
    // last rowid.
    id = sqlite3_last_insert_rowid(db);
    return InsertEntries(db, id, 0, entries);
  });
  // The id is set before the entries are inserted and committed, so it is handed out only once the
  // transaction is stored; 0 means failure.
  return result == StoreResult::Stored ? id : 0;
}

StoreResult RenamePlaylist(UserStore& store, int64_t playlist, const std::string& name, int64_t now) {
  if (!ValidPlaylistName(name)) return StoreResult::Failed;
  return InTransaction(store, [&](sqlite3* db) {
    StoreStatement rename(db, "UPDATE playlists SET name = ?2 WHERE id = ?1");
    rename.Bind(1, playlist);
    rename.Bind(2, name);
    if (const int rc = rename.Step(); rc != SQLITE_DONE) return rc;
    // Fails with SQLITE_NOTFOUND for an unknown playlist, which the UPDATE above would pass over
    // silently.
    return Touch(db, playlist, now);
  });
}

// There is no Touch here, so deleting a playlist that is already gone counts as stored.
StoreResult DeletePlaylist(UserStore& store, int64_t playlist) {
  return InTransaction(store, [&](sqlite3* db) {
    StoreStatement entries(db, "DELETE FROM playlist_entries WHERE playlist = ?1");
    entries.Bind(1, playlist);
    if (const int rc = entries.Step(); rc != SQLITE_DONE) return rc;
    StoreStatement list(db, "DELETE FROM playlists WHERE id = ?1");
    list.Bind(1, playlist);
    return list.Step();
  });
}

StoreResult AppendToPlaylist(UserStore& store, int64_t playlist, const std::vector<PlaylistEntry>& entries,
                             int64_t now) {
  return InTransaction(store, [&](sqlite3* db) {
    // Goes first so that a missing playlist fails before any entry is written for it.
    if (const int rc = Touch(db, playlist, now); rc != SQLITE_DONE) return rc;
    return InsertEntries(db, playlist, EntryCount(db, playlist), entries);
  });
}

StoreResult RemovePlaylistEntry(UserStore& store, int64_t playlist, int position, int64_t now) {
  return InTransaction(store, [&](sqlite3* db) {
    if (const int rc = Touch(db, playlist, now); rc != SQLITE_DONE) return rc;
    StoreStatement remove(db, "DELETE FROM playlist_entries WHERE playlist = ?1 AND position = ?2");
    remove.Bind(1, playlist);
    remove.Bind(2, position);
    if (const int rc = remove.Step(); rc != SQLITE_DONE) return rc;
    // A position that does not exist fails the whole change, and the rollback takes back the new
    // changed time too.
    if (sqlite3_changes(db) != 1) return SQLITE_NOTFOUND;
    // Through negatives, so no two entries share a position on the way.
    StoreStatement away(
        db, "UPDATE playlist_entries SET position = -position WHERE playlist = ?1 AND position > ?2");
    away.Bind(1, playlist);
    away.Bind(2, position);
    if (const int rc = away.Step(); rc != SQLITE_DONE) return rc;
    // Removing position 1 from 0 to 4 turns 2, 3, 4 into -2, -3, -4 and then into 1, 2, 3. The
    // moved positions lie above the removed one, so none is 0, and the negative sign marks exactly
    // the rows to bring back.
    StoreStatement back(
        db, "UPDATE playlist_entries SET position = -position - 1 WHERE playlist = ?1 AND position < 0");
    back.Bind(1, playlist);
    return back.Step();
  });
}

// order[i] is the old position of the entry that ends up at i: the order 2, 0, 1 turns A, B, C
// into C, A, B.
StoreResult ReorderPlaylist(UserStore& store, int64_t playlist, const std::vector<int>& order, int64_t now) {
  return InTransaction(store, [&](sqlite3* db) {
    std::vector<PlaylistEntry> entries = ReadEntries(db, playlist);
    // Equal sizes, no index out of range and none seen twice together prove that the order is a
    // full permutation, so no entry is lost or doubled. A mismatch returns before anything is
    // written.
    if (order.size() != entries.size()) return SQLITE_MISMATCH;
    std::vector<bool> seen(entries.size(), false);
    std::vector<PlaylistEntry> moved;
    moved.reserve(entries.size());
    for (const int from : order) {
      if (from < 0 || static_cast<size_t>(from) >= entries.size() || seen[from]) return SQLITE_MISMATCH;
      seen[from] = true;
      moved.push_back(entries[from]);
    }
    if (const int rc = Touch(db, playlist, now); rc != SQLITE_DONE) return rc;
    return Rewrite(db, playlist, moved);
  });
}

StoreResult MovePlaylistEntry(UserStore& store, int64_t playlist, int from, int to, int64_t now) {
  // Counted outside the transaction, so the list may change afterwards; ReorderPlaylist compares
  // the size again under the lock. With no open store the count is 0 and every move fails.
  const int64_t count = store.db ? EntryCount(store.db, playlist) : 0;
  if (from < 0 || to < 0 || from >= count || to >= count) return StoreResult::Failed;
  std::vector<int> order;
  for (int i = 0; i < count; ++i) {
    if (i != from) order.push_back(i);
  }
  // `to` is the final position. Moving 1 to 3 in a list of 5 starts from 0, 2, 3, 4 and gives 0,
  // 2, 3, 1, 4. The order is one short at this point, so the last position inserts at its end.
  order.insert(order.begin() + to, from);
  return ReorderPlaylist(store, playlist, order, now);
}

std::vector<StoredPlaylist> Playlists(const UserStore& store) {
  std::vector<StoredPlaylist> lists;
  if (!store.db) return lists;
  // The cover is taken from the lowest position that has one, so a first entry without a cover
  // does not decide it. Playlists changed at the same time are listed with the higher id first.
  StoreStatement read(store.db,
                      "SELECT p.id, p.name, p.created, p.changed,"
                      " (SELECT count(*) FROM playlist_entries e WHERE e.playlist = p.id),"
                      " (SELECT cover_url FROM playlist_entries e WHERE e.playlist = p.id AND cover_url <> ''"
                      " ORDER BY position LIMIT 1)"
                      " FROM playlists p ORDER BY p.changed DESC, p.id DESC");
  while (read.Step() == SQLITE_ROW) {
    StoredPlaylist list;
    list.id = read.Int(0);
    list.name = read.Text(1);
    list.created = read.Int(2);
    list.changed = read.Int(3);
    list.count = read.Int(4);
    list.coverUrl = read.Text(5);
    lists.push_back(std::move(list));
  }
  return lists;
}

// An entry's index here is the position that RemovePlaylistEntry and MovePlaylistEntry take.
std::vector<PlaylistEntry> PlaylistEntries(const UserStore& store, int64_t playlist) {
  return ReadEntries(store.db, playlist);
}

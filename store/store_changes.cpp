// The changes: each one transaction; a file another player holds is waited
// for at most StoreBusyWaitMs, then the change is queued for a retry. A full
// disk or a read-only file refuses it, and the caller says so.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "store/song_columns.h"

namespace {

// SQLITE_BUSY, SQLITE_DONE or an error.
int PutSong(sqlite3* db, const char* sql, const StoredSong& song) {
  StoreStatement put(db, sql);
  BindSongColumns(put, song);
  return put.Step();
}

int DeleteSong(sqlite3* db, const char* sql, const StoredSong& song) {
  StoreStatement remove(db, sql);
  remove.Bind(1, song.service);
  remove.Bind(2, song.id);
  return remove.Step();
}

int KeepNewestPlays(sqlite3* db, const std::string& service) {
  StoreStatement trim(db,
                      "DELETE FROM plays WHERE service = ?1 AND rowid NOT IN (SELECT rowid FROM plays"
                      " WHERE service = ?1 ORDER BY at DESC, rowid DESC LIMIT ?2)");
  trim.Bind(1, service);
  trim.Bind(2, MaxRecentPlays);
  return trim.Step();
}

int ClearPlays(sqlite3* db, const std::string& service) {
  StoreStatement clear(db, "DELETE FROM plays WHERE service = ?1");
  clear.Bind(1, service);
  return clear.Step();
}

// The statements of one change, inside its transaction.
int RunChange(sqlite3* db, const StoreChange& change) {
  const StoredSong& song = change.song;
  switch (change.kind) {
    case StoreChangeKind::Heart:
      return PutSong(db, "INSERT OR REPLACE INTO hearts VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", song);
    case StoreChangeKind::Unheart:
      return DeleteSong(db, "DELETE FROM hearts WHERE service = ?1 AND id = ?2", song);
    case StoreChangeKind::Played: {
      int rc = PutSong(db, "INSERT OR REPLACE INTO plays VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", song);
      return rc == SQLITE_DONE ? KeepNewestPlays(db, song.service) : rc;
    }
    case StoreChangeKind::RemovePlayed:
      return DeleteSong(db, "DELETE FROM plays WHERE service = ?1 AND id = ?2", song);
    case StoreChangeKind::ClearPlayed:
      return ClearPlays(db, song.service);
    case StoreChangeKind::Dislike:
      return PutSong(db, "INSERT OR REPLACE INTO dislikes VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", song);
  }
  return SQLITE_MISUSE;
}

StoreResult ApplyChange(const UserStore& store, const StoreChange& change) {
  sqlite3* db = store.db;
  if (!db) return StoreResult::Failed;
  // Opened read-only: a write would only say "read-only" whatever the reason.
  switch (store.refusal) {
    case StoreRefusal::None:
      break;
    case StoreRefusal::DiskFull:
      return StoreResult::DiskFull;
    case StoreRefusal::ReadOnly:
      return StoreResult::ReadOnly;
    case StoreRefusal::Busy:
    case StoreRefusal::Unwritable:
      return StoreResult::Failed;
  }
  int rc = ExecSql(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return StoreResultOf(db, rc);
  rc = RunChange(db, change);
  if (rc == SQLITE_DONE) rc = ExecSql(db, "COMMIT");
  if (rc == SQLITE_OK) return StoreResult::Stored;
  const StoreResult result = StoreResultOf(db, rc);
  ExecSql(db, "ROLLBACK");
  return result;
}

// One line for the log, the first time; the UI shows StoreResultText every time.
StoreResult Said(UserStore& store, StoreResult result) {
  if ((result == StoreResult::DiskFull || result == StoreResult::ReadOnly) && !store.refusalSaid) {
    store.refusalSaid = true;
    std::fprintf(stderr, "sonabri: a change to %s was refused: %s\n", store.path.c_str(),
                 result == StoreResult::DiskFull ? "the disk is full" : "the file is read-only");
  }
  return result;
}

}  // namespace

// A change never overtakes one queued before it.
StoreResult SubmitStoreChange(UserStore& store, StoreChange change) {
  if (!store.pending.empty()) {
    store.pending.push_back(std::move(change));
    return RetryStoreChanges(store) ? StoreResult::Stored : StoreResult::Waiting;
  }
  StoreResult result = Said(store, ApplyChange(store, change));
  if (result == StoreResult::Waiting) store.pending.push_back(std::move(change));
  return result;
}

bool RetryStoreChanges(UserStore& store) {
  size_t done = 0;
  while (done < store.pending.size()) {
    if (Said(store, ApplyChange(store, store.pending[done])) == StoreResult::Waiting) break;
    ++done;
  }
  store.pending.erase(store.pending.begin(), store.pending.begin() + static_cast<ptrdiff_t>(done));
  return store.pending.empty();
}

StoreResult StoreResultOf(sqlite3* db, int rc) {
  const int error = sqlite3_system_errno(db);
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreResult::Waiting;
    case SQLITE_FULL:
      return StoreResult::DiskFull;
    case SQLITE_READONLY:
      return StoreResult::ReadOnly;
    case SQLITE_IOERR:
      // A write that cannot grow the file: a file-size limit (EFBIG) or a quota. SQLite keeps no
      // reliable errno for it, so the code alone decides.
      if (rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_TRUNCATE) return StoreResult::DiskFull;
      if (error == ENOSPC || error == EDQUOT || error == EFBIG) return StoreResult::DiskFull;
      return StoreResult::Failed;
  }
  return StoreResult::Failed;
}

// The changes: each one transaction; a file another player holds is waited
// for at most StoreBusyWaitMs, then the change is queued for a retry.
#include <cstddef>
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

bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

StoreResult ApplyChange(sqlite3* db, const StoreChange& change) {
  if (!db) return StoreResult::Failed;
  int rc = ExecSql(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return IsBusy(rc) ? StoreResult::Waiting : StoreResult::Failed;
  rc = RunChange(db, change);
  if (rc == SQLITE_DONE) rc = ExecSql(db, "COMMIT");
  if (rc == SQLITE_OK) return StoreResult::Stored;
  ExecSql(db, "ROLLBACK");
  return IsBusy(rc) ? StoreResult::Waiting : StoreResult::Failed;
}

}  // namespace

// A change never overtakes one queued before it.
StoreResult SubmitStoreChange(UserStore& store, StoreChange change) {
  if (!store.pending.empty()) {
    store.pending.push_back(std::move(change));
    return RetryStoreChanges(store) ? StoreResult::Stored : StoreResult::Waiting;
  }
  StoreResult result = ApplyChange(store.db, change);
  if (result == StoreResult::Waiting) store.pending.push_back(std::move(change));
  return result;
}

bool RetryStoreChanges(UserStore& store) {
  size_t done = 0;
  while (done < store.pending.size()) {
    if (ApplyChange(store.db, store.pending[done]) == StoreResult::Waiting) break;
    ++done;
  }
  store.pending.erase(store.pending.begin(), store.pending.begin() + static_cast<ptrdiff_t>(done));
  return store.pending.empty();
}

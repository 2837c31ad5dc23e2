// The downloads table: one row per song asked for, rewritten whole on every change.
#include "store/song_columns.h"

namespace {

// Takes the write lock with BEGIN IMMEDIATE before the statement runs, so a busy file fails here
// with nothing written. The statement arrives prepared and bound; had its prepare failed, Step
// would give SQLITE_ERROR and the transaction would be rolled back.
bool InTransaction(sqlite3* db, StoreStatement& statement) {
  if (!db || ExecSql(db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  if (statement.Step() == SQLITE_DONE && ExecSql(db, "COMMIT") == SQLITE_OK) return true;
  ExecSql(db, "ROLLBACK");
  return false;
}

}  // namespace

bool PutDownload(UserStore& store, const StoredDownload& download) {
  // Checked before the statement is built, because preparing needs an open connection and
  // InTransaction's own check comes after that.
  if (!store.db) return false;
  const StoredSong& song = download.song;
  StoreStatement put(store.db,
                     // An update keeps the row (and so its place in the list).
                     "INSERT INTO downloads VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"
                     " ON CONFLICT(service, id) DO UPDATE SET title = ?3, artists = ?4, album = ?5,"
                     " duration_ms = ?6, cover_url = ?7, at = ?8, state = ?9, path = ?10, size = ?11,"
                     " fault = ?12, etag = ?13");
  BindSongColumns(put, song);
  // Parameters count from 1 but result columns from 0, so ?9 here is column 8 in StoredDownloads.
  put.Bind(9, static_cast<int64_t>(download.state));
  put.Bind(10, download.path);
  put.Bind(11, download.size);
  put.Bind(12, static_cast<int64_t>(download.fault));
  put.Bind(13, download.etag);
  return InTransaction(store.db, put);
}

// True means the delete was committed, even when no row matched.
bool RemoveDownload(UserStore& store, const std::string& service, int64_t id) {
  if (!store.db) return false;
  StoreStatement remove(store.db, "DELETE FROM downloads WHERE service = ?1 AND id = ?2");
  remove.Bind(1, service);
  remove.Bind(2, id);
  return InTransaction(store.db, remove);
}

std::vector<StoredDownload> StoredDownloads(const UserStore& store, const std::string& service) {
  std::vector<StoredDownload> downloads;
  if (!store.db) return downloads;
  // SELECT * relies on the table's columns standing in the order PutDownload inserts them. Rows
  // with equal times fall back to rowid, which an update keeps.
  StoreStatement read(store.db, "SELECT * FROM downloads WHERE service = ?1 ORDER BY at, rowid");
  read.Bind(1, service);
  while (read.Step() == SQLITE_ROW) {
    StoredDownload download;
    download.song = ReadSongColumns(read);
    const int64_t state = read.Int(8);
    // Any number other than 1 and 2 reads as Pending.
    download.state = state == 1   ? StoredDownloadState::Done
                     : state == 2 ? StoredDownloadState::Failed
                                  : StoredDownloadState::Pending;
    download.path = read.Text(9);
    download.size = read.Int(10);
    download.fault = static_cast<int>(read.Int(11));
    download.etag = read.Text(12);
    downloads.push_back(std::move(download));
  }
  return downloads;
}

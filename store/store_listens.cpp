// The listens table: the unsent listens, oldest first, and the totals beside them.
#include "store/sqlite_calls.h"
#include "store/stored_listens.h"

namespace {

// On true a transaction is open and has to be ended through Finish; on false there is nothing to
// roll back.
bool Begin(sqlite3* db) { return db && ExecSql(db, "BEGIN IMMEDIATE") == SQLITE_OK; }

// A failed commit is rolled back just like a failed statement, so the connection is free for the
// next BEGIN.
bool Finish(sqlite3* db, bool ok) {
  if (ok && ExecSql(db, "COMMIT") == SQLITE_OK) return true;
  ExecSql(db, "ROLLBACK");
  return false;
}

// Gives 0 for a missing row as well as for a failed query, so the submitted total reads 0 until
// RemoveSentListens first writes it.
int64_t CountOf(sqlite3* db, const char* sql) {
  StoreStatement count(db, sql);
  return count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

}  // namespace

bool AddListen(UserStore& store, int64_t listenedAt, const std::string& track, int64_t cap,
               int64_t* dropped) {
  if (dropped) *dropped = 0;
  if (!Begin(store.db)) return false;
  StoreStatement add(store.db, "INSERT INTO listens(listened_at, track) VALUES(?1, ?2)");
  add.Bind(1, listenedAt);
  add.Bind(2, track);
  bool ok = add.Step() == SQLITE_DONE;
  if (ok) {
    // The new row is already counted, and so are rejected ones. With a cap of 100 and 101 rows
    // after the insert, beyond is 1 and the listen with the smallest listened_at goes, which can
    // be the one just added.
    const int64_t beyond = CountOf(store.db, "SELECT count(*) FROM listens") - cap;
    if (beyond > 0) {
      StoreStatement drop(store.db,
                          "DELETE FROM listens WHERE seq IN"
                          " (SELECT seq FROM listens ORDER BY listened_at, seq LIMIT ?1)");
      drop.Bind(1, beyond);
      ok = drop.Step() == SQLITE_DONE;
      if (ok && dropped) *dropped = beyond;
    }
  }
  return Finish(store.db, ok);
}

std::vector<StoredListen> UnsentListens(const UserStore& store, int limit) {
  std::vector<StoredListen> listens;
  if (!store.db) return listens;
  StoreStatement read(store.db,
                      "SELECT seq, listened_at, track FROM listens WHERE rejected = 0"
                      " ORDER BY listened_at, seq LIMIT ?1");
  read.Bind(1, static_cast<int64_t>(limit));
  while (read.Step() == SQLITE_ROW) listens.push_back({read.Int(0), read.Int(1), read.Text(2)});
  return listens;
}

// The deletes and the total share one transaction, so a listen never leaves the table here without
// being counted.
bool RemoveSentListens(UserStore& store, const std::vector<int64_t>& seqs) {
  if (!Begin(store.db)) return false;
  bool ok = true;
  int64_t removed = 0;
  for (const int64_t seq : seqs) {
    StoreStatement remove(store.db, "DELETE FROM listens WHERE seq = ?1");
    remove.Bind(1, seq);
    ok = remove.Step() == SQLITE_DONE;
    if (!ok) break;
    // Adds 1 for a deleted row and 0 for a seq already gone. For seqs 4, 4, 9 with both rows
    // present the sum is 2, so repeats do not inflate the total.
    removed += sqlite3_changes(store.db);
  }
  if (ok) {
    StoreStatement total(store.db,
                         "INSERT INTO listen_totals VALUES('submitted', ?1)"
                         " ON CONFLICT(name) DO UPDATE SET value = value + ?1");
    total.Bind(1, removed);
    ok = total.Step() == SQLITE_DONE;
  }
  return Finish(store.db, ok);
}

bool SetListenAside(UserStore& store, int64_t seq) {
  if (!Begin(store.db)) return false;
  // The row stays in the table: UnsentListens skips it, but it still takes up room under
  // AddListen's cap.
  StoreStatement aside(store.db, "UPDATE listens SET rejected = 1 WHERE seq = ?1");
  aside.Bind(1, seq);
  return Finish(store.db, aside.Step() == SQLITE_DONE);
}

ListenTotals ReadListenTotals(const UserStore& store) {
  ListenTotals totals;
  if (!store.db) return totals;
  totals.unsent = CountOf(store.db, "SELECT count(*) FROM listens WHERE rejected = 0");
  totals.rejected = CountOf(store.db, "SELECT count(*) FROM listens WHERE rejected = 1");
  totals.submitted = CountOf(store.db, "SELECT value FROM listen_totals WHERE name = 'submitted'");
  return totals;
}

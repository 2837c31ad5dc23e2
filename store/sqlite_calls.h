// Prepared statements over the store's connection: values are always bound,
// never spliced into SQL text.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "store/user_store.h"

struct StoreStatement {
  sqlite3_stmt* stmt = nullptr;
  StoreStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~StoreStatement() { sqlite3_finalize(stmt); }
  StoreStatement(const StoreStatement&) = delete;
  StoreStatement& operator=(const StoreStatement&) = delete;
  void Bind(int at, int64_t value) { sqlite3_bind_int64(stmt, at, value); }
  void Bind(int at, const std::string& text) {
    sqlite3_bind_text(stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  // The first step's result code: SQLITE_ROW, SQLITE_DONE, SQLITE_BUSY, ...
  int Step() { return stmt ? sqlite3_step(stmt) : SQLITE_ERROR; }
  int64_t Int(int column) { return sqlite3_column_int64(stmt, column); }
  std::string Text(int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column)) : "";
  }
};

inline int ExecSql(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// What a failed step or commit means for the caller: Waiting for a busy file, DiskFull for a full
// disk or a quota, ReadOnly, else Failed.
StoreResult StoreResultOf(sqlite3* db, int rc);

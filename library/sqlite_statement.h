// A thin layer over SQLite's statements for the catalog file's code.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace library {

inline bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return stmt_; }
  void Bind(int at, int64_t value) { sqlite3_bind_int64(stmt_, at, value); }
  // The text must outlive the step.
  void Bind(int at, const std::string& text) {
    sqlite3_bind_text(stmt_, at, text.data(), int(text.size()), SQLITE_STATIC);
  }
  // Runs a statement that returns no rows, ready to be bound again.
  bool Run() { return ok_ && sqlite3_step(stmt_) == SQLITE_DONE && sqlite3_reset(stmt_) == SQLITE_OK; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

inline std::string_view TextView(sqlite3_stmt* row, int column) {
  const unsigned char* text = sqlite3_column_text(row, column);
  return text ? std::string_view(reinterpret_cast<const char*>(text),
                                 size_t(sqlite3_column_bytes(row, column)))
              : "";
}

inline std::string Text(sqlite3_stmt* row, int column) { return std::string(TextView(row, column)); }

}  // namespace library

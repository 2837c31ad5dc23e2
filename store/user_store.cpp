#include "store/user_store.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "store/sqlite_calls.h"

namespace {

// "SnBr" in the file's header: a file without it that holds tables is someone else's.
constexpr int64_t StoreApplicationId = 0x536E4272;

constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS hearts(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists TEXT,"
    " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id))",
    "CREATE TABLE IF NOT EXISTS plays(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists TEXT,"
    " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id))",
    "CREATE TABLE IF NOT EXISTS dislikes(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists "
    "TEXT,"
    " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, PRIMARY KEY(service, id))",
    "PRAGMA application_id = 1399734898",
};

// Steps of the schema after the first tables: step n brings a file at user_version n to n + 1.
constexpr const char* SchemaSteps[] = {
    "CREATE TABLE IF NOT EXISTS downloads(service TEXT NOT NULL, id INTEGER NOT NULL, title TEXT, artists "
    "TEXT,"
    " album TEXT, duration_ms INTEGER, cover_url TEXT, at INTEGER, state INTEGER NOT NULL, path TEXT,"
    " size INTEGER, fault INTEGER, etag TEXT, PRIMARY KEY(service, id))",
};
static_assert(StoreApplicationId == 1399734898);

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// The file is ours (or new) and whole.
bool LooksOurs(sqlite3* db) {
  StoreStatement id(db, "PRAGMA application_id");
  if (id.Step() != SQLITE_ROW) return false;
  const int64_t appId = id.Int(0);
  if (appId != StoreApplicationId) {
    if (appId != 0) return false;
    StoreStatement tables(db, "SELECT count(*) FROM sqlite_master");
    if (tables.Step() != SQLITE_ROW || tables.Int(0) != 0) return false;
  }
  StoreStatement check(db, "PRAGMA quick_check");
  return check.Step() == SQLITE_ROW && check.Text(0) == "ok";
}

// Brings the file's schema to the newest step, inside the opening transaction.
bool StepSchema(sqlite3* db) {
  int64_t version = 0;
  {
    StoreStatement read(db, "PRAGMA user_version");
    if (read.Step() != SQLITE_ROW) return false;
    version = read.Int(0);
  }
  constexpr int64_t newest = std::size(SchemaSteps);
  if (version >= newest) return true;
  for (int64_t step = version; step < newest; ++step) {
    if (ExecSql(db, SchemaSteps[step]) != SQLITE_OK) return false;
  }
  // A pragma takes no bound value; the number is our own constant.
  const std::string set = "PRAGMA user_version = " + std::to_string(newest);
  return ExecSql(db, set.c_str()) == SQLITE_OK;
}

bool Prepare(sqlite3* db) {
  sqlite3_busy_timeout(db, StoreBusyWaitMs);
  {
    StoreStatement wal(db, "PRAGMA journal_mode = WAL");
    if (wal.Step() != SQLITE_ROW) return false;
  }
  // WAL keeps the file whole on a crash; a power cut may lose the last change, never the file.
  if (ExecSql(db, "PRAGMA synchronous = NORMAL") != SQLITE_OK) return false;
  if (ExecSql(db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  for (const char* sql : Schema) {
    if (ExecSql(db, sql) != SQLITE_OK) {
      ExecSql(db, "ROLLBACK");
      return false;
    }
  }
  if (!StepSchema(db)) {
    ExecSql(db, "ROLLBACK");
    return false;
  }
  return ExecSql(db, "COMMIT") == SQLITE_OK;
}

sqlite3* OpenFile(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, StoreBusyWaitMs);
  if (!LooksOurs(db) || !Prepare(db)) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// The file and its WAL companions go aside together, so nothing of them is replayed into the fresh one.
void SetAside(const std::string& path) {
  const std::string bad = path + ".bad-" + UtcStamp();
  std::error_code ignored;
  std::filesystem::rename(path, bad, ignored);
  for (const char* companion : {"-wal", "-shm"}) {
    std::filesystem::rename(path + companion, bad + companion, ignored);
  }
  std::fprintf(stderr, "sonabri: %s was damaged or not ours; kept as %s, starting a new one\n", path.c_str(),
               bad.c_str());
}

}  // namespace

std::string DefaultUserStorePath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (dataHome && dataHome[0] == '/') {
    base = dataHome;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : ".") + "/.local/share";
  }
  return base + "/sonabri/user.sqlite";
}

bool OpenUserStore(UserStore& store, const std::string& path) {
  CloseUserStore(store);
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  sqlite3* db = OpenFile(path);
  if (!db && std::filesystem::exists(path, ignored)) {
    SetAside(path);
    db = OpenFile(path);
  }
  store.db = db;
  store.path = path;
  return db != nullptr;
}

void CloseUserStore(UserStore& store) {
  sqlite3_close(store.db);
  store.db = nullptr;
  store.pending.clear();
}

#include "store/user_store.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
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
    // Listens waiting for the listening server, and how many it has taken.
    "CREATE TABLE IF NOT EXISTS listens(seq INTEGER PRIMARY KEY AUTOINCREMENT, listened_at INTEGER NOT NULL,"
    " track TEXT NOT NULL, rejected INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS listen_totals(name TEXT PRIMARY KEY, value INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS playlists(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
    " created INTEGER NOT NULL, changed INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS playlist_entries(playlist INTEGER NOT NULL, position INTEGER NOT NULL,"
    " service TEXT, id INTEGER NOT NULL, title TEXT, artists TEXT, album TEXT, duration_ms INTEGER,"
    " cover_url TEXT, at INTEGER, text TEXT, PRIMARY KEY(playlist, position))",
    "CREATE TABLE IF NOT EXISTS podcast_shows(id INTEGER PRIMARY KEY, address TEXT NOT NULL UNIQUE, title "
    "TEXT,"
    " author TEXT, picture TEXT, description TEXT, etag TEXT, last_modified TEXT, updated_at INTEGER,"
    " error TEXT, speed INTEGER NOT NULL DEFAULT 1000, added_at INTEGER);"
    "CREATE TABLE IF NOT EXISTS podcast_episodes(show INTEGER NOT NULL REFERENCES podcast_shows(id) ON DELETE"
    " CASCADE, guid TEXT NOT NULL, title TEXT, published INTEGER, url TEXT, type TEXT, length INTEGER,"
    " duration_ms INTEGER, description TEXT, position_ms INTEGER NOT NULL DEFAULT 0,"
    " played INTEGER NOT NULL DEFAULT 0, new INTEGER NOT NULL DEFAULT 0, file TEXT, PRIMARY KEY(show, guid))",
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

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What an attempt to open the file found.
enum class Verdict { Opened, Damaged, Busy, Full, ReadOnly, Other };

Verdict Classify(sqlite3* db, int rc) {
  const int error = db ? sqlite3_system_errno(db) : 0;
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return Verdict::Opened;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Verdict::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Verdict::Busy;
    case SQLITE_FULL:
      return Verdict::Full;
    case SQLITE_READONLY:
      return Verdict::ReadOnly;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
      // A write that cannot grow the file (a file-size limit, a quota): SQLite keeps no reliable errno for
      // it.
      if (rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_TRUNCATE) return Verdict::Full;
      if (error == ENOSPC || error == EDQUOT || error == EFBIG) return Verdict::Full;
      if (error == EROFS || error == EACCES || error == EPERM) return Verdict::ReadOnly;
      return Verdict::Other;
  }
  return Verdict::Other;
}

// The file is ours (or new) and whole; a read that fails says why.
Verdict CheckOurs(sqlite3* db) {
  int64_t appId = 0;
  {
    StoreStatement id(db, "PRAGMA application_id");
    const int rc = id.Step();
    if (rc != SQLITE_ROW) return Classify(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    appId = id.Int(0);
  }
  if (appId != StoreApplicationId) {
    if (appId != 0) return Verdict::Damaged;
    StoreStatement tables(db, "SELECT count(*) FROM sqlite_master");
    const int rc = tables.Step();
    if (rc != SQLITE_ROW) return Classify(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    if (tables.Int(0) != 0) return Verdict::Damaged;
  }
  StoreStatement check(db, "PRAGMA quick_check");
  const int rc = check.Step();
  if (rc != SQLITE_ROW) return Classify(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
  return check.Text(0) == "ok" ? Verdict::Opened : Verdict::Damaged;
}

// Brings the file's schema to the newest step, inside the opening transaction.
int StepSchema(sqlite3* db) {
  int64_t version = 0;
  {
    StoreStatement read(db, "PRAGMA user_version");
    const int rc = read.Step();
    if (rc != SQLITE_ROW) return rc;
    version = read.Int(0);
  }
  constexpr int64_t newest = std::size(SchemaSteps);
  if (version >= newest) return SQLITE_OK;
  for (int64_t step = version; step < newest; ++step) {
    if (const int rc = ExecSql(db, SchemaSteps[step]); rc != SQLITE_OK) return rc;
  }
  // A pragma takes no bound value; the number is our own constant.
  const std::string set = "PRAGMA user_version = " + std::to_string(newest);
  return ExecSql(db, set.c_str());
}

// Ours at the newest schema: opening it writes nothing, so a busy, full or read-only file opens as it is.
bool Current(sqlite3* db) {
  StoreStatement id(db, "PRAGMA application_id");
  StoreStatement version(db, "PRAGMA user_version");
  return id.Step() == SQLITE_ROW && id.Int(0) == StoreApplicationId && version.Step() == SQLITE_ROW &&
         version.Int(0) >= static_cast<int64_t>(std::size(SchemaSteps));
}

int Prepare(sqlite3* db) {
  std::string mode;
  {
    StoreStatement read(db, "PRAGMA journal_mode");
    const int rc = read.Step();
    if (rc != SQLITE_ROW) return rc;
    mode = read.Text(0);
  }
  if (mode != "wal") {
    StoreStatement wal(db, "PRAGMA journal_mode = WAL");
    const int rc = wal.Step();
    if (rc != SQLITE_ROW) return rc;
  }
  // WAL keeps the file whole on a crash; a power cut may lose the last change, never the file.
  if (const int rc = ExecSql(db, "PRAGMA synchronous = NORMAL"); rc != SQLITE_OK) return rc;
  if (Current(db)) return SQLITE_OK;
  if (const int rc = ExecSql(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK) return rc;
  int rc = SQLITE_OK;
  for (const char* sql : Schema) {
    rc = ExecSql(db, sql);
    if (rc != SQLITE_OK) break;
  }
  if (rc == SQLITE_OK) rc = StepSchema(db);
  if (rc == SQLITE_OK) rc = ExecSql(db, "COMMIT");
  if (rc != SQLITE_OK) ExecSql(db, "ROLLBACK");
  return rc;
}

struct Attempt {
  sqlite3* db = nullptr;
  Verdict verdict = Verdict::Other;
};

// A file: address of the path, for the query parameters only an address takes.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      uri += escaped;
    }
  }
  return uri + "?" + query;
}

Attempt OpenWith(const std::string& name, int flags, bool prepare) {
  Attempt attempt;
  const int rc = sqlite3_open_v2(name.c_str(), &attempt.db, flags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(attempt.db, 1);
    sqlite3_busy_timeout(attempt.db, StoreOpenWaitMs);
    attempt.verdict = CheckOurs(attempt.db);
    if (attempt.verdict == Verdict::Opened && prepare)
      attempt.verdict = Classify(attempt.db, Prepare(attempt.db));
    sqlite3_busy_timeout(attempt.db, StoreBusyWaitMs);
  } else {
    attempt.verdict = Classify(attempt.db, rc);
  }
  if (attempt.verdict != Verdict::Opened) {
    sqlite3_close(attempt.db);
    attempt.db = nullptr;
  }
  return attempt;
}

Attempt OpenFile(const std::string& path, bool readOnly) {
  if (!readOnly) return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true);
  Attempt attempt = OpenWith(path, SQLITE_OPEN_READONLY, false);
  // A WAL file can be read only where its index can be made; in a folder we may not write, the file
  // alone is read (a clean close left everything in it).
  if (!attempt.db && attempt.verdict != Verdict::Damaged) {
    attempt = OpenWith(FileUri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false);
  }
  return attempt;
}

// The file and its WAL companions go aside together, so nothing of them is replayed into the fresh
// one. False, and said so, when the file stays where it is (a read-only folder).
bool SetAside(const std::string& path) {
  const std::string bad = path + ".bad-" + UtcStamp();
  std::error_code error;
  std::filesystem::rename(path, bad, error);
  if (error) {
    std::fprintf(stderr, "sonabri: %s is damaged or not ours and could not be moved aside (%s); not opened\n",
                 path.c_str(), error.message().c_str());
    return false;
  }
  std::error_code ignored;
  for (const char* companion : {"-wal", "-shm"}) {
    std::filesystem::rename(path + companion, bad + companion, ignored);
  }
  std::fprintf(stderr, "sonabri: %s was damaged or not ours; kept as %s, starting a new one\n", path.c_str(),
               bad.c_str());
  return true;
}

StoreRefusal RefusalOf(Verdict verdict) {
  return verdict == Verdict::Full       ? StoreRefusal::DiskFull
         : verdict == Verdict::ReadOnly ? StoreRefusal::ReadOnly
         : verdict == Verdict::Busy     ? StoreRefusal::Busy
                                        : StoreRefusal::Unwritable;
}

const char* RefusalWords(StoreRefusal refusal) {
  return refusal == StoreRefusal::DiskFull   ? "the disk is full"
         : refusal == StoreRefusal::ReadOnly ? "the file is read-only"
         : refusal == StoreRefusal::Busy     ? "another program keeps it busy"
                                             : "it cannot be written";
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
  store.path = path;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // Each attempt waits StoreOpenWaitMs in SQLite's busy handler; a few more cover a busy answer it
  // gives without waiting (a WAL being recovered), all within about twice that.
  const int64_t deadline = NowMs() + StoreOpenWaitMs;
  Attempt attempt = OpenFile(path, false);
  while (attempt.verdict == Verdict::Busy && NowMs() < deadline) {
    usleep(100 * 1000);
    attempt = OpenFile(path, false);
  }
  if (attempt.verdict == Verdict::Damaged) {
    if (std::filesystem::exists(path, ignored) && SetAside(path)) attempt = OpenFile(path, false);
  } else if (attempt.verdict != Verdict::Opened) {
    // Only what SQLite calls damaged is set aside: the songs stay readable, changes wait for a reopen.
    const StoreRefusal refusal = RefusalOf(attempt.verdict);
    attempt = OpenFile(path, true);
    if (attempt.db) store.refusal = refusal;
    std::fprintf(stderr, "sonabri: %s cannot take changes (%s); %s\n", path.c_str(), RefusalWords(refusal),
                 attempt.db ? "opened read-only" : "not opened");
  }
  if (attempt.db && store.refusal == StoreRefusal::None && sqlite3_db_readonly(attempt.db, "main") == 1) {
    store.refusal = StoreRefusal::ReadOnly;  // SQLite fell back to reading a file it may not write
  }
  store.db = attempt.db;
  return store.db != nullptr;
}

void CloseUserStore(UserStore& store) {
  sqlite3_close(store.db);
  store.db = nullptr;
  store.pending.clear();
  store.refusal = StoreRefusal::None;
  store.refusalSaid = false;
}

const char* StoreResultText(StoreResult result) {
  switch (result) {
    case StoreResult::DiskFull:
      return "无法保存：磁盘已满";
    case StoreResult::ReadOnly:
      return "无法保存：文件只读";
    default:
      return "";
  }
}

// Opening the catalog file: making it ours, setting aside one that is not,
// and the connections requests read it through.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "library/catalog_store.h"
#include "library/sqlite_statement.h"

namespace fs = std::filesystem;

namespace library {

namespace {

// 6: the songs' loudness gains, and the measured ones.
constexpr const char* kFormat = "sonabri-library catalog 6";
bool IsFormerFormat(const std::optional<std::string>& format) {
  return format == "sonabri-library catalog 1" || format == "sonabri-library catalog 2" ||
         format == "sonabri-library catalog 3" || format == "sonabri-library catalog 4" ||
         format == "sonabri-library catalog 5";
}

enum class Readiness { kReady, kNotOurs, kUnwritable, kBusy };

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Another service making the same file at the same moment can hold it past
// the busy timeout's reach (a change of journal mode does not wait).
Readiness Unwritable(int code) {
  code &= 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED ? Readiness::kBusy : Readiness::kUnwritable;
}

constexpr const char* kTables =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value);"
    "CREATE TABLE IF NOT EXISTS songs(id INTEGER PRIMARY KEY, relpath TEXT NOT NULL, path TEXT NOT NULL,"
    " size INTEGER NOT NULL, modified INTEGER NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " title TEXT NOT NULL, artists TEXT NOT NULL, album TEXT NOT NULL, duration INTEGER NOT NULL,"
    " cover TEXT NOT NULL, folded TEXT NOT NULL, artists_at INTEGER NOT NULL, album_at INTEGER NOT NULL,"
    " lyrics INTEGER NOT NULL, lyric_files TEXT NOT NULL, listed_path TEXT NOT NULL,"
    " track_gain REAL, track_peak REAL, album_gain REAL, album_peak REAL);"
    // Loudness measured for songs whose tags carry no gain, valid while the
    // file keeps the size and time it was measured at.
    "CREATE TABLE IF NOT EXISTS measured(id INTEGER PRIMARY KEY, size INTEGER NOT NULL,"
    " modified INTEGER NOT NULL, gain REAL, peak REAL);"  // NULL: it could not be measured
    // Trigrams of each song's folded text, rowids only: a search checks every
    // candidate against the text itself, so the index need not know where a
    // trigram lies, and it is folded already.
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(folded, content='', detail=none, columnsize=0,"
    " tokenize='trigram case_sensitive 1');"
    // While a first scan fills the songs the words wait ('words' is 0), to be
    // indexed all at once behind it.
    "CREATE TRIGGER IF NOT EXISTS song_added AFTER INSERT ON songs"
    " WHEN (SELECT value FROM meta WHERE key = 'words') = 1 BEGIN"
    " INSERT INTO words(rowid, folded) VALUES(new.id, new.folded); END;"
    "CREATE TRIGGER IF NOT EXISTS song_removed AFTER DELETE ON songs"
    " WHEN (SELECT value FROM meta WHERE key = 'words') = 1 BEGIN"
    " INSERT INTO words(words, rowid, folded) VALUES('delete', old.id, old.folded); END;"
    "CREATE TRIGGER IF NOT EXISTS song_retagged AFTER UPDATE OF id, folded ON songs"
    " WHEN (SELECT value FROM meta WHERE key = 'words') = 1 BEGIN"
    " INSERT INTO words(words, rowid, folded) VALUES('delete', old.id, old.folded);"
    " INSERT INTO words(rowid, folded) VALUES(new.id, new.folded); END;"
    "INSERT OR IGNORE INTO meta VALUES('words', 1);"
    "INSERT OR IGNORE INTO meta VALUES('generation', 0);";

// What a former version stored is dropped; the scan fills the new tables.
constexpr const char* kDropFormer =
    "DROP TABLE IF EXISTS songs; DROP TABLE IF EXISTS words; DROP TABLE IF EXISTS measured; DELETE FROM "
    "meta;";

std::optional<std::string> StoredFormat(sqlite3* db) {
  Statement format(db, "SELECT value FROM meta WHERE key = 'format'");
  if (!format.ok() || sqlite3_step(format.get()) != SQLITE_ROW) return std::nullopt;
  return Text(format.get(), 0);
}

// Settings of every connection to the file.
void Configure(sqlite3* db) {
  sqlite3_busy_timeout(db, 5000);
  // The catalog can always be scanned again: no waiting for the disk at each
  // commit, and none at exit (the next open takes up the log).
  Exec(db, "PRAGMA synchronous=NORMAL");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Requests read a few pages each: a small page cache per connection.
  Exec(db, "PRAGMA cache_size=-512");
}

// Makes the file ours: new tables in a new file, ours checked in an old one.
Readiness Prepare(sqlite3* db) {
  Configure(db);
  sqlite3_stmt* count = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &count, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(count);
  int tables = rc == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
  sqlite3_finalize(count);
  if (tables < 0) return IsDamage(rc) ? Readiness::kNotOurs : Unwritable(rc);
  bool former = false;
  if (tables > 0) {
    std::optional<std::string> format = StoredFormat(db);
    former = IsFormerFormat(format);
    if (format != kFormat && !former) return Readiness::kNotOurs;
  }
  // Several services may share the file: readers never wait for a writer.
  if (!Exec(db, "PRAGMA journal_mode=WAL")) return Unwritable(sqlite3_errcode(db));
  if (tables == 0 || former) {
    bool made =
        Exec(db, "BEGIN IMMEDIATE") &&  // another service may be making the same file
        (StoredFormat(db) == kFormat ||
         ((!former || Exec(db, kDropFormer)) && Exec(db, kTables) &&
          Exec(db,
               (std::string("INSERT OR REPLACE INTO meta VALUES('format', '") + kFormat + "')").c_str()))) &&
        Exec(db, "COMMIT");
    if (!made) {
      Readiness failed = Unwritable(sqlite3_errcode(db));
      Exec(db, "ROLLBACK");
      return failed;
    }
  }
  return Readiness::kReady;
}

Readiness PrepareWaiting(sqlite3* db) {
  Readiness readiness = Prepare(db);
  for (int attempt = 0; readiness == Readiness::kBusy && attempt < 50; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    readiness = Prepare(db);
  }
  return readiness;
}

sqlite3* OpenFile(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

fs::path DefaultCatalogFile(const fs::path& musicFolder) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = cache && *cache == '/' ? fs::path(cache) : fs::path(home ? home : "/tmp") / ".cache";
  fs::path folder = fs::absolute(musicFolder).lexically_normal();
  std::string name = folder.filename().string();
  if (name.empty()) name = "music";
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)NameId("folder", folder.string()));
  return base / "sonabri-library" / (name + "-" + hash + ".db");
}

std::unique_ptr<CatalogStore> CatalogStore::Open(const fs::path& file, const WarningSink& warn) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  sqlite3* db = OpenFile(file);
  Readiness readiness = db ? PrepareWaiting(db) : Readiness::kUnwritable;
  if (readiness == Readiness::kNotOurs) {
    sqlite3_close(db);
    fs::path aside = file;
    aside += ".broken-" + std::to_string(std::time(nullptr));
    fs::rename(file, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(fs::path(file.string() + suffix), ec);
    warn("the catalog file " + file.string() + " is damaged or not ours: set aside as " + aside.string() +
         "; the folder is scanned anew");
    db = OpenFile(file);
    readiness = db ? PrepareWaiting(db) : Readiness::kUnwritable;
  }
  if (readiness == Readiness::kReady) return std::unique_ptr<CatalogStore>(new CatalogStore(file, db, false));
  sqlite3_close(db);
  warn("cannot write the catalog file " + file.string() +
       ": the catalog is kept in memory and the folder scanned at every start");
  return InMemory();
}

std::unique_ptr<CatalogStore> CatalogStore::InMemory() {
  sqlite3* memory = OpenFile(":memory:");
  Prepare(memory);
  return std::unique_ptr<CatalogStore>(new CatalogStore(":memory:", memory, true));
}

CatalogStore::CatalogStore(fs::path file, sqlite3* db, bool inMemory)
    : file_(std::move(file)), inMemory_(inMemory) {
  idle_.push_back(db);
  all_.push_back(db);
}

CatalogStore::~CatalogStore() {
  for (sqlite3* db : all_) sqlite3_close(db);
}

bool CatalogStore::inMemory() {
  std::lock_guard<std::mutex> lock(mutex_);
  return inMemory_;
}

void CatalogStore::Interrupt() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (sqlite3* db : all_) sqlite3_interrupt(db);
}

bool CatalogStore::KeepInMemory(const std::string& problem, const WarningSink& warn) {
  if (inMemory()) return true;  // in memory already: the change failed there
  sqlite3* memory = OpenFile(":memory:");
  sqlite3* file = Acquire();
  sqlite3_backup* backup = memory ? sqlite3_backup_init(memory, "main", file, "main") : nullptr;
  bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
  copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
  Release(file);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!copied || inMemory_) {
    lock.unlock();
    sqlite3_close(memory);
    return inMemory();
  }
  // The file's idle connections go now, the leased ones when released.
  inMemory_ = true;
  for (sqlite3* db : idle_) {
    all_.erase(std::find(all_.begin(), all_.end(), db));
    sqlite3_close(db);
  }
  idle_ = {memory};
  all_.push_back(memory);
  kept_ = memory;
  lock.unlock();
  released_.notify_all();
  warn("cannot store the catalog in " + file_.string() + " (" + problem +
       "): the songs are kept in memory, and the folder scanned anew at the next start");
  return true;
}

sqlite3* CatalogStore::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (idle_.empty() && !inMemory_) {
    lock.unlock();
    sqlite3* db = OpenFile(file_);
    lock.lock();
    if (db && !inMemory_) {
      Configure(db);
      all_.push_back(db);
      return db;
    }
    if (db) {
      lock.unlock();
      sqlite3_close(db);
      lock.lock();
    }
  }
  released_.wait(lock, [this] { return !idle_.empty(); });
  sqlite3* db = idle_.back();
  idle_.pop_back();
  return db;
}

void CatalogStore::Release(sqlite3* db) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A connection to the file, once the catalog is kept in memory.
    if (kept_ && db != kept_) {
      all_.erase(std::find(all_.begin(), all_.end(), db));
      sqlite3_close(db);
      return;
    }
    idle_.push_back(db);
  }
  released_.notify_one();
}

}  // namespace library

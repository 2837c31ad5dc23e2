#include "library/catalog_store.h"

#include <cstdlib>
#include <ctime>

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr const char* kFormat = "sonabri-library catalog 1";
constexpr char kArtistSeparator = '\x1f';

enum class Readiness { kReady, kNotOurs, kUnwritable };

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Makes the file ours: new tables in a new file, ours checked in an old one.
Readiness Prepare(sqlite3* db) {
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* count = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &count, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(count);
  int tables = rc == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
  sqlite3_finalize(count);
  if (tables < 0) return IsDamage(rc) ? Readiness::kNotOurs : Readiness::kUnwritable;
  if (tables > 0) {
    sqlite3_stmt* format = nullptr;
    bool ours = sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'format'", -1, &format, nullptr) == SQLITE_OK &&
                sqlite3_step(format) == SQLITE_ROW &&
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(format, 0))) == kFormat;
    sqlite3_finalize(format);
    if (!ours) return Readiness::kNotOurs;
  }
  // Several services may share the file: readers never wait for a writer.
  if (!Exec(db, "PRAGMA journal_mode=WAL")) return Readiness::kUnwritable;
  // The catalog can always be scanned again: no waiting for the disk at each
  // commit, and none at exit (the next open takes up the log).
  Exec(db, "PRAGMA synchronous=NORMAL");
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (tables == 0) {
    bool made = Exec(db,
                     "BEGIN IMMEDIATE;"  // another service may be making the same file
                     "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS songs(id INTEGER PRIMARY KEY, relpath TEXT NOT NULL, path TEXT NOT NULL,"
                     " size INTEGER NOT NULL, modified INTEGER NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
                     " title TEXT NOT NULL, artists TEXT NOT NULL, album TEXT NOT NULL, duration INTEGER NOT NULL,"
                     " cover TEXT NOT NULL);") &&
                sqlite3_exec(db, (std::string("INSERT OR IGNORE INTO meta VALUES('format', '") + kFormat + "'); COMMIT;").c_str(),
                             nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!made) {
      Exec(db, "ROLLBACK");
      return Readiness::kUnwritable;
    }
  }
  return Readiness::kReady;
}

sqlite3* OpenFile(const fs::path& file) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

std::string Text(sqlite3_stmt* row, int column) {
  const unsigned char* text = sqlite3_column_text(row, column);
  return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(row, column))) : "";
}

std::vector<std::string> SplitArtists(const std::string& joined) {
  std::vector<std::string> artists;
  size_t from = 0;
  while (from < joined.size()) {
    size_t end = joined.find(kArtistSeparator, from);
    if (end == std::string::npos) end = joined.size();
    artists.push_back(joined.substr(from, end - from));
    from = end + 1;
  }
  return artists;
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
  Readiness readiness = db ? Prepare(db) : Readiness::kUnwritable;
  if (readiness == Readiness::kNotOurs) {
    sqlite3_close(db);
    fs::path aside = file;
    aside += ".broken-" + std::to_string(std::time(nullptr));
    fs::rename(file, aside, ec);
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(fs::path(file.string() + suffix), ec);
    warn("the catalog file " + file.string() + " is damaged or not ours: set aside as " + aside.string() +
         "; the folder is scanned anew");
    db = OpenFile(file);
    readiness = db ? Prepare(db) : Readiness::kUnwritable;
  }
  if (readiness == Readiness::kReady) return std::unique_ptr<CatalogStore>(new CatalogStore(db, false));
  sqlite3_close(db);
  warn("cannot write the catalog file " + file.string() + ": the catalog is kept in memory and the folder scanned at every start");
  sqlite3* memory = OpenFile(":memory:");
  Prepare(memory);
  return std::unique_ptr<CatalogStore>(new CatalogStore(memory, true));
}

CatalogStore::~CatalogStore() { sqlite3_close(db_); }

Catalog CatalogStore::Load(const WarningSink& warn) {
  Catalog catalog;
  sqlite3_stmt* row = nullptr;
  int rc = sqlite3_prepare_v2(db_,
                              "SELECT id, relpath, path, size, modified, device, inode, title, artists, album, duration,"
                              " cover FROM songs",
                              -1, &row, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(row)) == SQLITE_ROW) {
    Song song;
    song.id = uint64_t(sqlite3_column_int64(row, 0));
    song.relativePath = Text(row, 1);
    song.path = Text(row, 2);
    song.size = uint64_t(sqlite3_column_int64(row, 3));
    song.modifiedNs = sqlite3_column_int64(row, 4);
    song.device = uint64_t(sqlite3_column_int64(row, 5));
    song.inode = uint64_t(sqlite3_column_int64(row, 6));
    song.title = Text(row, 7);
    song.artists = SplitArtists(Text(row, 8));
    song.album = Text(row, 9);
    song.durationMs = sqlite3_column_int64(row, 10);
    song.coverExt = Text(row, 11);
    if (song.id == 0 || song.id > kMaxId || catalog.Find(song.id)) continue;
    catalog.Add(std::move(song));
    rc = SQLITE_OK;
  }
  sqlite3_finalize(row);
  if (rc != SQLITE_DONE) {
    warn(std::string("cannot read the stored catalog (") + sqlite3_errstr(rc) + "): the folder is scanned anew");
    return Catalog();
  }
  return catalog;
}

bool CatalogStore::Save(const Catalog& catalog, const WarningSink& warn) {
  sqlite3_stmt* insert = nullptr;
  bool ok = Exec(db_, "BEGIN IMMEDIATE") && Exec(db_, "DELETE FROM songs") &&
            sqlite3_prepare_v2(db_, "INSERT INTO songs VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < catalog.songs.size(); ++i) {
    const Song& song = catalog.songs[i];
    std::string artists;
    for (const std::string& artist : song.artists) {
      if (!artists.empty()) artists += kArtistSeparator;
      artists += artist;
    }
    std::string path = song.path.string();
    sqlite3_bind_int64(insert, 1, int64_t(song.id));
    sqlite3_bind_text(insert, 2, song.relativePath.data(), int(song.relativePath.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 3, path.data(), int(path.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 4, int64_t(song.size));
    sqlite3_bind_int64(insert, 5, song.modifiedNs);
    sqlite3_bind_int64(insert, 6, int64_t(song.device));
    sqlite3_bind_int64(insert, 7, int64_t(song.inode));
    sqlite3_bind_text(insert, 8, song.title.data(), int(song.title.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 9, artists.data(), int(artists.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 10, song.album.data(), int(song.album.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 11, song.durationMs);
    sqlite3_bind_text(insert, 12, song.coverExt.data(), int(song.coverExt.size()), SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  if (ok && Exec(db_, "COMMIT")) return true;
  warn(std::string("cannot store the catalog: ") + sqlite3_errmsg(db_));
  Exec(db_, "ROLLBACK");
  return false;
}

}  // namespace library

#include "library/catalog_store.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace fs = std::filesystem;

namespace library {

namespace {

constexpr const char* kFormat = "sonabri-library catalog 2";
constexpr const char* kFormerFormat = "sonabri-library catalog 1";
constexpr char kArtistSeparator = '\x1f';

enum class Readiness { kReady, kNotOurs, kUnwritable };

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool IsDamage(int code) {
  code &= 0xFF;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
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

std::string Text(sqlite3_stmt* row, int column) {
  const unsigned char* text = sqlite3_column_text(row, column);
  return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(row, column))) : "";
}

std::string_view TextView(sqlite3_stmt* row, int column) {
  const unsigned char* text = sqlite3_column_text(row, column);
  return text ? std::string_view(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(row, column))) : "";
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

constexpr const char* kTables =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value);"
    "CREATE TABLE IF NOT EXISTS songs(id INTEGER PRIMARY KEY, relpath TEXT NOT NULL, path TEXT NOT NULL,"
    " size INTEGER NOT NULL, modified INTEGER NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " title TEXT NOT NULL, artists TEXT NOT NULL, album TEXT NOT NULL, duration INTEGER NOT NULL,"
    " cover TEXT NOT NULL, folded TEXT NOT NULL, artists_at INTEGER NOT NULL, album_at INTEGER NOT NULL);"
    // Trigrams of each song's folded text, rowids only: a search checks every
    // candidate against the text itself, so the index need not know where a
    // trigram lies, and it is folded already.
    "CREATE VIRTUAL TABLE IF NOT EXISTS words USING fts5(folded, content='', detail=none,"
    " tokenize='trigram case_sensitive 1');"
    "CREATE TRIGGER IF NOT EXISTS song_added AFTER INSERT ON songs BEGIN"
    " INSERT INTO words(rowid, folded) VALUES(new.id, new.folded); END;"
    "CREATE TRIGGER IF NOT EXISTS song_removed AFTER DELETE ON songs BEGIN"
    " INSERT INTO words(words, rowid, folded) VALUES('delete', old.id, old.folded); END;"
    "CREATE TRIGGER IF NOT EXISTS song_retagged AFTER UPDATE OF id, folded ON songs BEGIN"
    " INSERT INTO words(words, rowid, folded) VALUES('delete', old.id, old.folded);"
    " INSERT INTO words(rowid, folded) VALUES(new.id, new.folded); END;"
    "INSERT OR IGNORE INTO meta VALUES('generation', 0);";

// What a former version stored is dropped; the scan fills the new tables.
constexpr const char* kDropFormer = "DROP TABLE IF EXISTS songs; DELETE FROM meta;";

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
  if (tables < 0) return IsDamage(rc) ? Readiness::kNotOurs : Readiness::kUnwritable;
  bool former = false;
  if (tables > 0) {
    std::optional<std::string> format = StoredFormat(db);
    former = format == kFormerFormat;
    if (format != kFormat && !former) return Readiness::kNotOurs;
  }
  // Several services may share the file: readers never wait for a writer.
  if (!Exec(db, "PRAGMA journal_mode=WAL")) return Readiness::kUnwritable;
  if (tables == 0 || former) {
    bool made = Exec(db, "BEGIN IMMEDIATE") &&  // another service may be making the same file
                (StoredFormat(db) == kFormat || ((!former || Exec(db, kDropFormer)) && Exec(db, kTables) &&
                                                 Exec(db, (std::string("INSERT OR REPLACE INTO meta VALUES('format', '") +
                                                           kFormat + "')").c_str()))) &&
                Exec(db, "COMMIT");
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

Song SongFromRow(sqlite3_stmt* row) {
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
  return song;
}

constexpr const char* kSelectSong =
    "SELECT id, relpath, path, size, modified, device, inode, title, artists, album, duration, cover FROM songs"
    " WHERE id = ?";

bool Insert(Statement& insert, const Song& song) {
  std::string artists;
  for (const std::string& artist : song.artists) {
    if (!artists.empty()) artists += kArtistSeparator;
    artists += artist;
  }
  FoldedSong folded = FoldSong(song);
  insert.Bind(1, int64_t(song.id));
  insert.Bind(2, song.relativePath);
  insert.Bind(3, song.path.native());
  insert.Bind(4, int64_t(song.size));
  insert.Bind(5, song.modifiedNs);
  insert.Bind(6, int64_t(song.device));
  insert.Bind(7, int64_t(song.inode));
  insert.Bind(8, song.title);
  insert.Bind(9, artists);
  insert.Bind(10, song.album);
  insert.Bind(11, song.durationMs);
  insert.Bind(12, song.coverExt);
  insert.Bind(13, folded.text);
  insert.Bind(14, int64_t(folded.artistsAt));
  insert.Bind(15, int64_t(folded.albumAt));
  return insert.Run();
}

// An FTS5 phrase holding just `text`.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

}  // namespace

class CatalogStore::Lease {
 public:
  explicit Lease(CatalogStore& store) : store_(store), db_(store.Acquire()) {}
  ~Lease() { store_.Release(db_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  sqlite3* db() const { return db_; }

 private:
  CatalogStore& store_;
  sqlite3* db_;
};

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
  if (readiness == Readiness::kReady) return std::unique_ptr<CatalogStore>(new CatalogStore(file, db, false));
  sqlite3_close(db);
  warn("cannot write the catalog file " + file.string() + ": the catalog is kept in memory and the folder scanned at every start");
  return InMemory();
}

std::unique_ptr<CatalogStore> CatalogStore::InMemory() {
  sqlite3* memory = OpenFile(":memory:");
  Prepare(memory);
  return std::unique_ptr<CatalogStore>(new CatalogStore(":memory:", memory, true));
}

CatalogStore::CatalogStore(fs::path file, sqlite3* db, bool inMemory) : file_(std::move(file)), inMemory_(inMemory) {
  idle_.push_back(db);
  all_.push_back(db);
}

CatalogStore::~CatalogStore() {
  for (sqlite3* db : all_) sqlite3_close(db);
}

sqlite3* CatalogStore::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (idle_.empty() && !inMemory_) {
    lock.unlock();
    sqlite3* db = OpenFile(file_);
    lock.lock();
    if (db) {
      Configure(db);
      all_.push_back(db);
      return db;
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
    idle_.push_back(db);
  }
  released_.notify_one();
}

std::shared_ptr<const SearchIndex> CatalogStore::ReadIndex() {
  Lease lease(*this);
  auto index = std::make_shared<SearchIndex>();
  // One read transaction: the generation is the one of the songs read.
  Exec(lease.db(), "BEGIN");
  {
    Statement generation(lease.db(), "SELECT value FROM meta WHERE key = 'generation'");
    if (generation.ok() && sqlite3_step(generation.get()) == SQLITE_ROW)
      index->generation = sqlite3_column_int64(generation.get(), 0);
    Statement rows(lease.db(), "SELECT id, folded, artists_at, album_at FROM songs ORDER BY id");
    while (rows.ok() && sqlite3_step(rows.get()) == SQLITE_ROW) {
      index->Add(uint64_t(sqlite3_column_int64(rows.get(), 0)), TextView(rows.get(), 1),
                 uint32_t(sqlite3_column_int64(rows.get(), 2)), uint32_t(sqlite3_column_int64(rows.get(), 3)));
    }
  }
  Exec(lease.db(), "COMMIT");
  index->songs.shrink_to_fit();
  index->text.shrink_to_fit();
  return index;
}

std::optional<Song> CatalogStore::Find(uint64_t id) {
  std::vector<Song> songs = FindAll({id});
  if (songs.empty()) return std::nullopt;
  return std::move(songs.front());
}

std::vector<Song> CatalogStore::FindAll(const std::vector<uint64_t>& ids) {
  Lease lease(*this);
  Statement select(lease.db(), kSelectSong);
  std::vector<Song> songs;
  for (uint64_t id : ids) {
    if (id == 0 || id > kMaxId) continue;
    select.Bind(1, int64_t(id));
    if (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) songs.push_back(SongFromRow(select.get()));
    sqlite3_reset(select.get());
  }
  return songs;
}

std::vector<uint64_t> CatalogStore::HoldingTrigrams(const std::vector<std::string>& trigrams) {
  std::string query;
  for (const std::string& trigram : trigrams) {
    if (!query.empty()) query += " AND ";
    query += Quoted(trigram);
  }
  Lease lease(*this);
  Statement select(lease.db(), "SELECT rowid FROM words WHERE words MATCH ?");
  select.Bind(1, query);
  std::vector<uint64_t> ids;
  while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) ids.push_back(uint64_t(sqlite3_column_int64(select.get(), 0)));
  return ids;
}

KnownFiles CatalogStore::Files() {
  Lease lease(*this);
  Statement rows(lease.db(), "SELECT relpath, id, size, modified, path, device, inode FROM songs");
  KnownFiles files;
  while (rows.ok() && sqlite3_step(rows.get()) == SQLITE_ROW) {
    files[Text(rows.get(), 0)] = {uint64_t(sqlite3_column_int64(rows.get(), 1)), uint64_t(sqlite3_column_int64(rows.get(), 2)),
                                  sqlite3_column_int64(rows.get(), 3), Text(rows.get(), 4),
                                  uint64_t(sqlite3_column_int64(rows.get(), 5)), uint64_t(sqlite3_column_int64(rows.get(), 6))};
  }
  return files;
}

int64_t CatalogStore::Generation() {
  Lease lease(*this);
  Statement generation(lease.db(), "SELECT value FROM meta WHERE key = 'generation'");
  return generation.ok() && sqlite3_step(generation.get()) == SQLITE_ROW ? sqlite3_column_int64(generation.get(), 0) : -1;
}

bool CatalogStore::Apply(const FolderChanges& changes, const WarningSink& warn) {
  if (changes.empty()) return true;
  // Rows go in in id order: appended to the table rather than spread over it.
  std::vector<const Song*> read;
  read.reserve(changes.read.size());
  for (const Song& song : changes.read) read.push_back(&song);
  std::sort(read.begin(), read.end(), [](const Song* a, const Song* b) { return a->id < b->id; });

  Lease lease(*this);
  sqlite3* db = lease.db();
  bool ok = Exec(db, "BEGIN IMMEDIATE");
  {
    Statement remove(db, "DELETE FROM songs WHERE id = ?");
    Statement insert(db, "INSERT INTO songs VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Statement move(db, "UPDATE songs SET device = ?, inode = ? WHERE id = ?");
    for (size_t i = 0; ok && i < changes.gone.size(); ++i) {
      remove.Bind(1, int64_t(changes.gone[i]));
      ok = remove.Run();
    }
    for (size_t i = 0; ok && i < read.size(); ++i) {
      remove.Bind(1, int64_t(read[i]->id));
      ok = remove.Run() && Insert(insert, *read[i]);
    }
    for (size_t i = 0; ok && i < changes.moved.size(); ++i) {
      move.Bind(1, int64_t(changes.moved[i].device));
      move.Bind(2, int64_t(changes.moved[i].inode));
      move.Bind(3, int64_t(changes.moved[i].id));
      ok = move.Run();
    }
  }
  ok = ok && Exec(db, "UPDATE meta SET value = value + 1 WHERE key = 'generation'") && Exec(db, "COMMIT");
  if (!ok) {
    warn(std::string("cannot store the catalog: ") + sqlite3_errmsg(db));
    Exec(db, "ROLLBACK");
  }
  sqlite3_db_release_memory(db);
  return ok;
}

}  // namespace library

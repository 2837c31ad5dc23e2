/*
 * Keeps songs in SQLite and reads them back; methods borrow a connection through a Lease while
 * they use the database. Rows become Song values or a SearchIndex. Folder changes and the word
 * index are each written in one transaction, which also raises the generation in `meta` when songs
 * or words change, so readers can tell their index is old. If such a write fails for any reason
 * but an interrupt, the connection is given back, KeepInMemory is asked to take over, and the
 * write is tried once more. Measured loudness has its own table and counts only while a song's
 * size and modification time match.
 */
#include "library/catalog_store.h"

#include <algorithm>

#include "library/sqlite_statement.h"

namespace library {

namespace {

constexpr char kArtistSeparator = '\x1f';

// Undoes the join made in Insert, keeping the order; an empty string gives no artists. With the
// separator shown as |, "A|BC" gives "A" from 0 to 1, then from = 2, no further separator, so end
// = 4 and "BC"; from = 5 ends the loop.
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

// The type is checked first because SQLite reads NULL as 0.0, which would turn a missing gain into
// a real one of 0 dB.
std::optional<double> Number(sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_double(row, column);
}

// An absent value is stored as NULL, not 0: NextUnmeasured finds songs without gains by IS NULL.
void BindNumber(Statement& statement, int at, std::optional<double> value) {
  if (value)
    sqlite3_bind_double(statement.get(), at, *value);
  else
    sqlite3_bind_null(statement.get(), at);
}

// Columns are read by position, counted from 0, so both SELECTs below must keep this order.
Song SongFromRow(sqlite3_stmt* row) {
  Song song;
  // SQLite integers are signed: Insert casts unsigned fields to int64_t, and casting back here
  // restores the same value.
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
  song.hasLyrics = sqlite3_column_int64(row, 12) != 0;
  song.lyricFiles = Text(row, 13);
  song.listedPath = Text(row, 14);
  song.gains.trackGain = Number(row, 15);
  song.gains.trackPeak = Number(row, 16);
  song.gains.albumGain = Number(row, 17);
  song.gains.albumPeak = Number(row, 18);
  // A song whose tags carry no gain has the one measured for its file, if any.
  if (!song.gains.trackGain && !song.gains.albumGain && sqlite3_column_type(row, 19) != SQLITE_NULL) {
    // A measured row whose gain is NULL leaves the song without gains, just as no row does.
    song.gains.trackGain = Number(row, 19);
    song.gains.trackPeak = Number(row, 20);
  }
  return song;
}

// Size and modification time are matched in the join, not in WHERE: an outdated measure then gives
// NULLs, where a WHERE test would drop the song itself.
constexpr const char* kSelectSong =
    "SELECT songs.id, relpath, path, songs.size, songs.modified, device, inode, title, artists, album, "
    "duration, cover, lyrics, lyric_files, listed_path, track_gain, track_peak, album_gain, album_peak, "
    "m.gain,"
    " m.peak FROM songs"
    " LEFT JOIN measured m ON m.id = songs.id AND m.size = songs.size AND m.modified = songs.modified"
    " WHERE songs.id = ?";
// Same columns in the same order as kSelectSong, for SongFromRow. If several songs share a listed
// path, the lowest id is taken.
constexpr const char* kSelectListedSong =
    "SELECT songs.id, relpath, path, songs.size, songs.modified, device, inode, title, artists, album, "
    "duration, cover, lyrics, lyric_files, listed_path, track_gain, track_peak, album_gain, album_peak, "
    "m.gain,"
    " m.peak FROM songs"
    " LEFT JOIN measured m ON m.id = songs.id AND m.size = songs.size AND m.modified = songs.modified"
    " WHERE listed_path = ? ORDER BY songs.id LIMIT 1";

// Positions count from 1 and must follow the column order of the songs table, as the INSERT in
// Store names no columns. The folded text is made here with the offsets of its artists and album,
// so ReadIndex need not fold again.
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
  insert.Bind(16, int64_t(song.hasLyrics));
  insert.Bind(17, song.lyricFiles);
  insert.Bind(18, song.listedPath.native());
  BindNumber(insert, 19, song.gains.trackGain);
  BindNumber(insert, 20, song.gains.trackPeak);
  BindNumber(insert, 21, song.gains.albumGain);
  BindNumber(insert, 22, song.gains.albumPeak);
  return insert.Run();
}

// An FTS5 phrase holding just `text`.
std::string Quoted(const std::string& text) {
  // Inside quotes FTS5 takes operators as plain text, and a quote is doubled: a"b becomes "a""b".
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

}  // namespace

// Holds a connection for one scope and gives it back on every way out. Declare it before the
// statements that use it, so they are destroyed first. A catalog in memory has a single
// connection: a method must not call another that takes a Lease while holding its own.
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

std::shared_ptr<const SearchIndex> CatalogStore::ReadIndex() {
  Lease lease(*this);
  auto index = std::make_shared<SearchIndex>();
  // One read transaction: the generation is the one of the songs read.
  Exec(lease.db(), "BEGIN");
  {
    // BEGIN alone fixes no state; this first SELECT does, and the later ones read that same state
    // even if another connection writes meanwhile.
    Statement generation(lease.db(), "SELECT value FROM meta WHERE key = 'generation'");
    if (generation.ok() && sqlite3_step(generation.get()) == SQLITE_ROW)
      index->generation = sqlite3_column_int64(generation.get(), 0);
    Statement words(lease.db(), "SELECT value FROM meta WHERE key = 'words'");
    if (words.ok() && sqlite3_step(words.get()) == SQLITE_ROW)
      index->wordsIndexed = sqlite3_column_int64(words.get(), 0) == 1;
    Statement rows(lease.db(), "SELECT id, folded, artists_at, album_at, relpath FROM songs ORDER BY id");
    while (rows.ok() && sqlite3_step(rows.get()) == SQLITE_ROW) {
      index->Add(uint64_t(sqlite3_column_int64(rows.get(), 0)), TextView(rows.get(), 1),
                 uint32_t(sqlite3_column_int64(rows.get(), 2)), uint32_t(sqlite3_column_int64(rows.get(), 3)),
                 InDownloadFolder(TextView(rows.get(), 4)));
    }
  }
  Exec(lease.db(), "COMMIT");
  index->OrderTitles();
  index->songs.shrink_to_fit();
  index->text.shrink_to_fit();
  return index;
}

// Picks an id, then loads it through kSelectSong. A stored measure counts as done even with a NULL
// gain, so the caller must store failures too, or the same song may come back on every call.
std::optional<Song> CatalogStore::NextUnmeasured() {
  Lease lease(*this);
  Statement select(lease.db(),
                   "SELECT id FROM songs WHERE track_gain IS NULL AND album_gain IS NULL AND NOT EXISTS"
                   " (SELECT 1 FROM measured m WHERE m.id = songs.id AND m.size = songs.size"
                   " AND m.modified = songs.modified) LIMIT 1");
  if (!select.ok() || sqlite3_step(select.get()) != SQLITE_ROW) return std::nullopt;
  const uint64_t id = uint64_t(sqlite3_column_int64(select.get(), 0));
  Statement song(lease.db(), kSelectSong);
  song.Bind(1, int64_t(id));
  if (!song.ok() || sqlite3_step(song.get()) != SQLITE_ROW) return std::nullopt;
  return SongFromRow(song.get());
}

// The key is the size and time of the song as passed in, not as stored now. If the file changed
// during measuring and was rescanned, this row no longer matches and the song is offered again.
bool CatalogStore::StoreMeasured(const Song& song, std::optional<double> gainDb, std::optional<double> peak) {
  Lease lease(*this);
  Statement insert(lease.db(), "INSERT OR REPLACE INTO measured VALUES(?,?,?,?,?)");
  insert.Bind(1, int64_t(song.id));
  insert.Bind(2, int64_t(song.size));
  insert.Bind(3, song.modifiedNs);
  BindNumber(insert, 4, gainDb);
  BindNumber(insert, 5, peak);
  return insert.Run();
}

std::optional<Song> CatalogStore::Find(uint64_t id) {
  std::vector<Song> songs = FindAll({id});
  if (songs.empty()) return std::nullopt;
  return std::move(songs.front());
}

// Ids not found leave no gap, so the result can be shorter than `ids` and positions need not line
// up; an id given twice is returned twice.
std::vector<Song> CatalogStore::FindAll(const std::vector<uint64_t>& ids) {
  Lease lease(*this);
  Statement select(lease.db(), kSelectSong);
  std::vector<Song> songs;
  for (uint64_t id : ids) {
    if (id == 0 || id > kMaxId) continue;
    select.Bind(1, int64_t(id));
    if (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) songs.push_back(SongFromRow(select.get()));
    // A stepped statement refuses new bindings until it is reset, so this runs whether or not a
    // row was found.
    sqlite3_reset(select.get());
  }
  return songs;
}

std::optional<Song> CatalogStore::FindListed(const std::string& listedPath) {
  Lease lease(*this);
  Statement select(lease.db(), kSelectListedSong);
  select.Bind(1, listedPath);
  if (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW) return SongFromRow(select.get());
  return std::nullopt;
}

// Builds one FTS5 query: abc and bcd become "abc" AND "bcd". AND asks for both somewhere, not
// overlapping, so a text with "abcx" and "xbcd" matches as well; callers must still check the
// words themselves.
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
  while (select.ok() && sqlite3_step(select.get()) == SQLITE_ROW)
    ids.push_back(uint64_t(sqlite3_column_int64(select.get(), 0)));
  return ids;
}

// Column 0 becomes the key; columns 1 to 7 fill the value by position, so the SELECT and the
// value's fields must stay in step.
KnownFiles CatalogStore::Files() {
  Lease lease(*this);
  Statement rows(lease.db(),
                 "SELECT relpath, id, size, modified, path, device, inode, lyric_files FROM songs");
  KnownFiles files;
  while (rows.ok() && sqlite3_step(rows.get()) == SQLITE_ROW) {
    files[Text(rows.get(), 0)] = {uint64_t(sqlite3_column_int64(rows.get(), 1)),
                                  uint64_t(sqlite3_column_int64(rows.get(), 2)),
                                  sqlite3_column_int64(rows.get(), 3),
                                  Text(rows.get(), 4),
                                  uint64_t(sqlite3_column_int64(rows.get(), 5)),
                                  uint64_t(sqlite3_column_int64(rows.get(), 6)),
                                  Text(rows.get(), 7)};
  }
  return files;
}

// Gives -1 when the value cannot be read.
int64_t CatalogStore::Generation() {
  Lease lease(*this);
  Statement generation(lease.db(), "SELECT value FROM meta WHERE key = 'generation'");
  return generation.ok() && sqlite3_step(generation.get()) == SQLITE_ROW
             ? sqlite3_column_int64(generation.get(), 0)
             : -1;
}

namespace {

// A change stopped by Interrupt() is rolled back, not a reason to leave the file.
const std::string kInterrupted = "interrupted";

// One transaction; on failure `problem` says why.
bool Store(sqlite3* db, const std::vector<const Song*>& read, const FolderChanges& changes,
           std::string& problem) {
  // Many rows in one go touch many pages: a larger cache for the while.
  Exec(db, "PRAGMA cache_size=-16384");
  // IMMEDIATE takes the write lock now, so a database locked by another writer fails here and not
  // halfway through the changes.
  bool ok = Exec(db, "BEGIN IMMEDIATE");
  {
    Statement remove(db, "DELETE FROM songs WHERE id = ?");
    Statement insert(db, "INSERT INTO songs VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Statement move(db, "UPDATE songs SET device = ?, inode = ? WHERE id = ?");
    for (size_t i = 0; ok && i < changes.gone.size(); ++i) {
      remove.Bind(1, int64_t(changes.gone[i]));
      ok = remove.Run();
    }
    for (size_t i = 0; ok && i < read.size(); ++i) {
      // The old row goes first, so a song read again under its id replaces itself; for a new id
      // the DELETE matches nothing, which is no error.
      remove.Bind(1, int64_t(read[i]->id));
      ok = remove.Run() && Insert(insert, *read[i]);
    }
    // Only the file's identity is updated here; tags and folded text stay as stored.
    for (size_t i = 0; ok && i < changes.moved.size(); ++i) {
      move.Bind(1, int64_t(changes.moved[i].device));
      move.Bind(2, int64_t(changes.moved[i].inode));
      move.Bind(3, int64_t(changes.moved[i].id));
      ok = move.Run();
    }
  }
  // Raised in the same transaction, so no reader sees the new songs under the old generation.
  ok = ok && Exec(db, "UPDATE meta SET value = value + 1 WHERE key = 'generation'") && Exec(db, "COMMIT");
  if (!ok) {
    // Read before ROLLBACK, which would replace the connection's error with its own.
    problem = sqlite3_errcode(db) == SQLITE_INTERRUPT ? kInterrupted : sqlite3_errmsg(db);
    Exec(db, "ROLLBACK");
  }
  // Negative sizes are in KiB: the cache goes from 16 MiB back to 512 KiB, and the pages held are
  // released, on failure too.
  Exec(db, "PRAGMA cache_size=-512");
  sqlite3_db_release_memory(db);
  return ok;
}

}  // namespace

// The first try uses the current database, the second the one KeepInMemory set up. An interrupt
// ends it without a retry or a warning, yet returns false. Empty changes succeed without raising
// the generation.
bool CatalogStore::Apply(const FolderChanges& changes, const WarningSink& warn) {
  if (changes.empty()) return true;
  // Rows go in in id order: appended to the table rather than spread over it.
  std::vector<const Song*> read;
  read.reserve(changes.read.size());
  for (const Song& song : changes.read) read.push_back(&song);
  // Pointers are sorted, so no Song is copied or moved and `changes` stays as given.
  std::sort(read.begin(), read.end(), [](const Song* a, const Song* b) { return a->id < b->id; });

  std::string problem;
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      Lease lease(*this);
      if (Store(lease.db(), read, changes, problem)) return true;
    }
    // Outside the block above, so the Lease is already released when KeepInMemory runs.
    if (attempt == 0 && (problem == kInterrupted || !KeepInMemory(problem, warn))) break;
  }
  if (problem != kInterrupted) warn("cannot store the catalog: " + problem);
  return false;
}

// Once any song is stored this does nothing, so an index in use is not marked as missing.
void CatalogStore::SuspendWords() {
  Lease lease(*this);
  Exec(lease.db(), "UPDATE meta SET value = 0 WHERE key = 'words' AND NOT EXISTS (SELECT 1 FROM songs)");
}

bool CatalogStore::BuildWords(const WarningSink& warn) {
  std::string problem;
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      Lease lease(*this);
      sqlite3* db = lease.db();
      Exec(db, "PRAGMA cache_size=-16384");
      // The flag is set last because both statements before it test for 0. If the words are
      // already built, nothing is inserted, the generation stays, and the call still succeeds; a
      // second insert would index each song twice.
      bool ok = Exec(db, "BEGIN IMMEDIATE") &&
                Exec(db,
                     "INSERT INTO words(rowid, folded) SELECT id, folded FROM songs"
                     " WHERE (SELECT value FROM meta WHERE key = 'words') = 0;"
                     "UPDATE meta SET value = value + 1 WHERE key = 'generation'"
                     " AND (SELECT value FROM meta WHERE key = 'words') = 0;"
                     "UPDATE meta SET value = 1 WHERE key = 'words';") &&
                Exec(db, "COMMIT");
      if (!ok) {
        problem = sqlite3_errcode(db) == SQLITE_INTERRUPT ? kInterrupted : sqlite3_errmsg(db);
        Exec(db, "ROLLBACK");
      }
      Exec(db, "PRAGMA cache_size=-512");
      sqlite3_db_release_memory(db);
      if (ok) return true;
    }
    // Retries under the same conditions as Apply, again with the Lease released.
    if (attempt == 0 && (problem == kInterrupted || !KeepInMemory(problem, warn))) break;
  }
  if (problem != kInterrupted) warn("cannot index the catalog's words: " + problem);
  return false;
}

}  // namespace library

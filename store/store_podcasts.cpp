// The podcast tables: shows by their feed's address, episodes by (show, guid).
#include "store/podcast_store.h"
#include "store/sqlite_calls.h"

namespace {

// SQLITE_ROW passes as well as SQLITE_DONE. The number of rows touched is not looked at, so an
// update that matches nothing still succeeds.
bool Run(StoreStatement& statement) {
  const int rc = statement.Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// For changes made of a single statement; UnsubscribeShow and PutShowFeed open their own
// transaction because they need several.
bool InTransaction(sqlite3* db, StoreStatement& statement) {
  if (!db || ExecSql(db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  if (Run(statement) && ExecSql(db, "COMMIT") == SQLITE_OK) return true;
  ExecSql(db, "ROLLBACK");
  return false;
}

// ReadShow reads these by number, so a column added or moved here has to be matched there. The
// text ends after the alias s, leaving callers to append their WHERE or ORDER BY.
constexpr char kShowColumns[] =
    "SELECT s.id, s.address, s.title, s.author, s.picture, s.description, s.etag, s.last_modified,"
    " s.updated_at, s.error, s.speed,"
    " (SELECT COUNT(*) FROM podcast_episodes e WHERE e.show = s.id AND e.new = 1) FROM podcast_shows s";

StoredShow ReadShow(StoreStatement& read) {
  StoredShow show;
  show.id = read.Int(0);
  show.address = read.Text(1);
  show.title = read.Text(2);
  show.author = read.Text(3);
  show.picture = read.Text(4);
  show.description = read.Text(5);
  show.etag = read.Text(6);
  show.lastModified = read.Text(7);
  // A show not fetched yet has NULL here, which SQLite converts to 0.
  show.updatedAt = read.Int(8);
  show.error = read.Text(9);
  show.speed = static_cast<int>(read.Int(10));
  show.newCount = read.Int(11);
  return show;
}

// Tied by position to ReadEpisode in the same way as the show columns are to ReadShow.
constexpr char kEpisodeColumns[] =
    "SELECT show, guid, title, published, url, type, length, duration_ms, description, position_ms, played, "
    "new, file FROM podcast_episodes";

StoredEpisode ReadEpisode(StoreStatement& read) {
  StoredEpisode episode;
  episode.show = read.Int(0);
  episode.guid = read.Text(1);
  episode.title = read.Text(2);
  episode.published = read.Int(3);
  episode.url = read.Text(4);
  episode.type = read.Text(5);
  episode.length = read.Int(6);
  episode.durationMs = read.Int(7);
  episode.description = read.Text(8);
  episode.positionMs = read.Int(9);
  episode.played = read.Int(10) != 0;
  episode.isNew = read.Int(11) != 0;
  episode.file = read.Text(12);
  return episode;
}

}  // namespace

// Subscribing twice is harmless: the conflict leaves the existing row as it is and the same id
// comes back. 0 means failure.
int64_t SubscribeShow(UserStore& store, const std::string& address, int64_t now) {
  if (!store.db) return 0;
  StoreStatement add(
      store.db,
      "INSERT INTO podcast_shows(address, added_at) VALUES(?1, ?2) ON CONFLICT(address) DO NOTHING");
  add.Bind(1, address);
  add.Bind(2, now);
  if (!InTransaction(store.db, add)) return 0;
  StoredShow show;
  // The id is looked up by address because an insert that did nothing leaves no new rowid to ask
  // for.
  return FindShowByAddress(store, address, show) ? show.id : 0;
}

bool UnsubscribeShow(UserStore& store, int64_t show) {
  if (!store.db || ExecSql(store.db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  // Episodes and show go in one transaction, so a failure cannot leave a show stripped of its
  // episodes.
  StoreStatement episodes(store.db, "DELETE FROM podcast_episodes WHERE show = ?1");
  episodes.Bind(1, show);
  StoreStatement remove(store.db, "DELETE FROM podcast_shows WHERE id = ?1");
  remove.Bind(1, show);
  if (Run(episodes) && Run(remove) && ExecSql(store.db, "COMMIT") == SQLITE_OK) return true;
  ExecSql(store.db, "ROLLBACK");
  return false;
}

std::vector<StoredShow> StoredShows(const UserStore& store) {
  std::vector<StoredShow> shows;
  if (!store.db) return shows;
  // The joined SQL string lives until the end of this statement, long enough because the
  // constructor compiles it at once. NOCASE folds only ASCII letters; the id settles equal titles.
  StoreStatement read(store.db,
                      (std::string(kShowColumns) + " ORDER BY s.title COLLATE NOCASE, s.id").c_str());
  while (read.Step() == SQLITE_ROW) shows.push_back(ReadShow(read));
  return shows;
}

// `found` is written only on success, so a caller's value survives a false.
bool FindShow(const UserStore& store, int64_t show, StoredShow& found) {
  if (!store.db) return false;
  StoreStatement read(store.db, (std::string(kShowColumns) + " WHERE s.id = ?1").c_str());
  read.Bind(1, show);
  if (read.Step() != SQLITE_ROW) return false;
  found = ReadShow(read);
  return true;
}

bool FindShowByAddress(const UserStore& store, const std::string& address, StoredShow& found) {
  if (!store.db) return false;
  StoreStatement read(store.db, (std::string(kShowColumns) + " WHERE s.address = ?1").c_str());
  read.Bind(1, address);
  if (read.Step() != SQLITE_ROW) return false;
  found = ReadShow(read);
  return true;
}

// Stores one fetched feed whole or not at all: address, show fields and episodes share a
// transaction, and the first failure skips the remaining steps and rolls back.
bool PutShowFeed(UserStore& store, const StoredShow& show, const std::vector<StoredEpisode>& episodes,
                 int64_t now) {
  if (!store.db || ExecSql(store.db, "BEGIN IMMEDIATE") != SQLITE_OK) return false;
  bool ok = true;
  bool first = false;
  {
    // Has to run before the update below fills in updated_at. No row means the show no longer
    // exists, and then nothing is stored for it.
    StoreStatement before(store.db, "SELECT updated_at IS NULL FROM podcast_shows WHERE id = ?1");
    before.Bind(1, show.id);
    ok = before.Step() == SQLITE_ROW;
    first = ok && before.Int(0) != 0;
  }
  if (ok) {
    // A moved feed onto an address already subscribed keeps the old row's address.
    StoreStatement put(store.db, "UPDATE OR IGNORE podcast_shows SET address = ?2 WHERE id = ?1");
    put.Bind(1, show.id);
    put.Bind(2, show.address);
    ok = Run(put);
  }
  if (ok) {
    // A successful fetch also clears the error left by PutShowError. The speed is not in the list,
    // so the listener's choice stays.
    StoreStatement put(store.db,
                       "UPDATE podcast_shows SET title = ?2, author = ?3, picture = ?4, description = ?5,"
                       " etag = ?6, last_modified = ?7, updated_at = ?8, error = NULL WHERE id = ?1");
    put.Bind(1, show.id);
    put.Bind(2, show.title);
    put.Bind(3, show.author);
    put.Bind(4, show.picture);
    put.Bind(5, show.description);
    put.Bind(6, show.etag);
    put.Bind(7, show.lastModified);
    put.Bind(8, now);
    ok = Run(put);
  }
  // Episodes that have dropped out of the feed are not deleted. If a guid occurs twice in one
  // feed, the later entry overwrites the earlier.
  for (const StoredEpisode& episode : episodes) {
    if (!ok) break;
    // On a known guid only what the feed supplies is updated; new, played, position_ms and file
    // are left out so that a refresh does not wipe the listener's progress or the stored file.
    StoreStatement put(
        store.db,
        "INSERT INTO podcast_episodes(show, guid, title, published, url, type, length, duration_ms,"
        " description, new) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
        " ON CONFLICT(show, guid) DO UPDATE SET title = ?3, published = ?4, url = ?5, type = ?6,"
        " length = ?7, duration_ms = ?8, description = ?9");
    put.Bind(1, show.id);
    put.Bind(2, episode.guid);
    put.Bind(3, episode.title);
    put.Bind(4, episode.published);
    put.Bind(5, episode.url);
    put.Bind(6, episode.type);
    put.Bind(7, episode.length);
    put.Bind(8, episode.durationMs);
    put.Bind(9, episode.description);
    // Used by the insert alone. A first fetch of 40 episodes marks none as new; a later one that
    // brings a 41st marks just that one, and the show's newCount becomes 1.
    put.Bind(10, static_cast<int64_t>(first ? 0 : 1));
    ok = Run(put);
  }
  if (ok && ExecSql(store.db, "COMMIT") == SQLITE_OK) return true;
  ExecSql(store.db, "ROLLBACK");
  return false;
}

// Leaves the title, etag and episodes as they are and only records the check. Filling updated_at
// also means that a later PutShowFeed no longer counts as the first.
bool PutShowUnchanged(UserStore& store, int64_t show, const std::string& address, int64_t now) {
  if (!store.db) return false;
  StoreStatement put(
      store.db,
      "UPDATE OR IGNORE podcast_shows SET address = ?2, updated_at = ?3, error = NULL WHERE id = ?1");
  put.Bind(1, show);
  put.Bind(2, address);
  put.Bind(3, now);
  return InTransaction(store.db, put);
}

// Leaves updated_at alone, so a show whose first fetch failed still counts as never fetched and
// its backlog will not be marked new.
bool PutShowError(UserStore& store, int64_t show, const std::string& error) {
  if (!store.db) return false;
  StoreStatement put(store.db, "UPDATE podcast_shows SET error = ?2 WHERE id = ?1");
  put.Bind(1, show);
  put.Bind(2, error);
  return InTransaction(store.db, put);
}

bool SetShowSpeed(UserStore& store, int64_t show, int speed) {
  if (!store.db) return false;
  StoreStatement put(store.db, "UPDATE podcast_shows SET speed = ?2 WHERE id = ?1");
  put.Bind(1, show);
  put.Bind(2, static_cast<int64_t>(speed));
  return InTransaction(store.db, put);
}

bool MarkShowSeen(UserStore& store, int64_t show) {
  if (!store.db) return false;
  // Clears the marks that newCount counts, without touching played or the position. The test on
  // new spares rows that are already clear.
  StoreStatement put(store.db, "UPDATE podcast_episodes SET new = 0 WHERE show = ?1 AND new = 1");
  put.Bind(1, show);
  return InTransaction(store.db, put);
}

// Resets the positions too, so no episode keeps a half-heard place once it is marked played.
bool MarkShowPlayed(UserStore& store, int64_t show) {
  if (!store.db) return false;
  StoreStatement put(store.db,
                     "UPDATE podcast_episodes SET played = 1, new = 0, position_ms = 0 WHERE show = ?1");
  put.Bind(1, show);
  return InTransaction(store.db, put);
}

std::vector<StoredEpisode> ShowEpisodes(const UserStore& store, int64_t show) {
  std::vector<StoredEpisode> episodes;
  if (!store.db) return episodes;
  // Newest first; episodes published at the same time keep the order in which they were first
  // stored, since an upsert does not change the rowid.
  StoreStatement read(
      store.db, (std::string(kEpisodeColumns) + " WHERE show = ?1 ORDER BY published DESC, rowid").c_str());
  read.Bind(1, show);
  while (read.Step() == SQLITE_ROW) episodes.push_back(ReadEpisode(read));
  return episodes;
}

bool FindEpisode(const UserStore& store, int64_t show, const std::string& guid, StoredEpisode& found) {
  if (!store.db) return false;
  StoreStatement read(store.db, (std::string(kEpisodeColumns) + " WHERE show = ?1 AND guid = ?2").c_str());
  read.Bind(1, show);
  read.Bind(2, guid);
  if (read.Step() != SQLITE_ROW) return false;
  found = ReadEpisode(read);
  return true;
}

// Saving a position also takes the episode off the new count but leaves played as it was. An
// unknown guid changes nothing and still returns true.
bool SaveEpisodePosition(UserStore& store, int64_t show, const std::string& guid, int64_t positionMs) {
  if (!store.db) return false;
  StoreStatement put(store.db,
                     "UPDATE podcast_episodes SET position_ms = ?3, new = 0 WHERE show = ?1 AND guid = ?2");
  put.Bind(1, show);
  put.Bind(2, guid);
  put.Bind(3, positionMs);
  return InTransaction(store.db, put);
}

// Works in both directions: marking an episode unplayed also clears its position, and does not
// make it new again.
bool MarkEpisodePlayed(UserStore& store, int64_t show, const std::string& guid, bool played) {
  if (!store.db) return false;
  StoreStatement put(
      store.db,
      "UPDATE podcast_episodes SET played = ?3, new = 0, position_ms = 0 WHERE show = ?1 AND guid = ?2");
  put.Bind(1, show);
  put.Bind(2, guid);
  put.Bind(3, static_cast<int64_t>(played ? 1 : 0));
  return InTransaction(store.db, put);
}

// Touches only the file column, and PutShowFeed leaves that column alone, so the value outlasts
// later refreshes.
bool SetEpisodeFile(UserStore& store, int64_t show, const std::string& guid, const std::string& file) {
  if (!store.db) return false;
  StoreStatement put(store.db, "UPDATE podcast_episodes SET file = ?3 WHERE show = ?1 AND guid = ?2");
  put.Bind(1, show);
  put.Bind(2, guid);
  put.Bind(3, file);
  return InTransaction(store.db, put);
}

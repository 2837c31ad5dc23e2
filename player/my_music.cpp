/*
 * Joins the player to the user's store. Hearts, dislikes and plays become StoredSong records that
 * go through Submit, which hands them to MyMusicStore and announces the outcome. The NoteListening
 * functions feed the one Tally from PlayerRecord, and its answers decide when a play is recorded
 * or a listen reported. OpenMyMusic comes before any use of the store.
 */
#include "player/my_music.h"

#include <ctime>

#include "platform/win32.h"
#include "player/listen_tally.h"
#include "player/player_events.h"
#include "player/player_record.h"
#include "player/scrobble.h"
#include "service/settings.h"

UserStore MyMusicStore;

namespace {

ListenTally Tally;
void Changed() { AnnouncePlayer(EventHearts); }

// A song without a service is filed under the one in use. SongHearted and SongDisliked fall back
// the same way, so their lookups find what was stored here.
StoredSong ToStored(const Song& song, int64_t at) {
  StoredSong stored{song.id,    song.service,    song.title,    song.artists,
                    song.album, song.durationMs, song.coverUrl, at};
  if (stored.service.empty()) stored.service = ApiHostSetting();
  return stored;
}

ListedSong FromStored(const StoredSong& stored) {
  Song song{stored.id,    stored.service,    stored.title,    stored.artists,
            stored.album, stored.durationMs, stored.coverUrl, ""};
  return {song, stored.at};
}

std::vector<ListedSong> FromStored(const std::vector<StoredSong>& stored) {
  std::vector<ListedSong> listed;
  for (const StoredSong& song : stored) listed.push_back(FromStored(song));
  return listed;
}

void CALLBACK RetryChanges(HWND, UINT, UINT_PTR, DWORD) {
  if (RetryStoreChanges(MyMusicStore)) KillTimer(nullptr, StoreRetryTimer);
  Changed();
}

const char* Refusal = "";

// A refused change is said where the listener sees it; it is not kept.
void Submit(StoreChangeKind kind, const StoredSong& song) {
  const StoreResult result = SubmitStoreChange(MyMusicStore, {kind, song});
  if (result == StoreResult::Waiting) SetTimer(nullptr, StoreRetryTimer, StoreRetryPeriodMs, RetryChanges);
  if (result == StoreResult::DiskFull || result == StoreResult::ReadOnly) {
    // Set before the announcement, so that a listener calling StoreRefusal in response reads the
    // new reason. A later success does not clear it.
    Refusal = StoreResultText(result);
    AnnouncePlayer(EventStoreRefused);
  }
  Changed();
}

// Null unless the full song record matches the id being played, so a record left from another song
// is not credited. The pointer leads into PlayerRecord and follows its changes.
const Song* PlayingSong() {
  const Song& song = PlayerRecord.song;
  return song.id != 0 && song.id == PlayerRecord.songId ? &song : nullptr;
}

}  // namespace

const char* StoreRefusal() { return Refusal; }

int64_t StoreNow() { return static_cast<int64_t>(std::time(nullptr)); }

void OpenMyMusic() { OpenUserStore(MyMusicStore, DefaultUserStorePath()); }

bool SongHearted(const Song& song) {
  return IsHearted(MyMusicStore, song.service.empty() ? ApiHostSetting() : song.service, song.id);
}

bool SongDisliked(const Song& song) {
  return IsDisliked(MyMusicStore, song.service.empty() ? ApiHostSetting() : song.service, song.id);
}

void SetSongHeart(const Song& song, bool hearted) {
  if (song.id == 0) return;
  Submit(hearted ? StoreChangeKind::Heart : StoreChangeKind::Unheart, ToStored(song, StoreNow()));
}

void ToggleSongHeart(const Song& song) { SetSongHeart(song, !SongHearted(song)); }
void DislikeSong(const Song& song) { Submit(StoreChangeKind::Dislike, ToStored(song, StoreNow())); }
void RecordHeard(const Song& song) { Submit(StoreChangeKind::Played, ToStored(song, StoreNow())); }
void RemoveHeard(const Song& song) { Submit(StoreChangeKind::RemovePlayed, ToStored(song, 0)); }

// Just the service is filled in: the clearing is addressed to the service in use, not to a song.
void ClearHeard() {
  StoredSong all;
  all.service = ApiHostSetting();
  Submit(StoreChangeKind::ClearPlayed, all);
}

std::vector<ListedSong> HeartedList() { return FromStored(HeartedSongs(MyMusicStore, ApiHostSetting())); }
std::vector<ListedSong> RecentList() { return FromStored(RecentPlays(MyMusicStore, ApiHostSetting())); }

// When this play began to be heard: the listen's time.
int64_t PlayHeardFrom = 0;

void NoteListeningResumed() {
  // Must precede TallyNowPlaying, because a new play resets the flag that one tests. Without a
  // matching song the flag stays unused, and a later resume can still announce the play.
  TallyResumed(Tally, PlayerRecord.songId, GetTickCount());
  const Song* song = PlayingSong();
  if (!song || !TallyNowPlaying(Tally)) return;
  // Set at the first resume of a play and left alone after pauses, so the listen carries the time
  // the play began.
  PlayHeardFrom = StoreNow();
  // A song too short to be a listen is not announced either.
  const int64_t length = PlayerRecord.lengthMs > 0 ? PlayerRecord.lengthMs : song->durationMs;
  if (ListenThresholdMs(length) > 0) ListenPlayingNow(*song);
}

// Takes positionMs as PlayerRecord holds it, without asking the device. Clock time is tallied
// first, since TallyPlaying is what moves the tally to the current song.
void NoteListeningTick() {
  const DWORD now = GetTickCount();
  const bool heard = TallyPlaying(Tally, PlayerRecord.songId, now);
  const Song* song = PlayingSong();
  if (heard && song) RecordHeard(*song);
  if (TallyHeardAt(Tally, PlayerRecord.positionMs, PlayerRecord.lengthMs, now) && song)
    RecordListen(*song, PlayHeardFrom);
}

void NoteListeningSeeked() { TallySeeked(Tally); }
void NoteSongStartsOver() { TallyStartOver(Tally); }

// Has to run while PlayerRecord still names the song that ended: TallyEnded ignores any other id.
// A song already counted on the clock is not recorded again, while a short one that never reached
// 10 seconds is recorded here.
void NoteSongPlayedOut() {
  if (!TallyEnded(Tally, PlayerRecord.songId)) return;
  if (const Song* song = PlayingSong()) RecordHeard(*song);
}

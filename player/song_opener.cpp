#include "player/song_opener.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/work_cursor.h"
#include "player/cover_fetch.h"
#include "player/downloads.h"
#include "player/engine.h"
#include "player/mailbox.h"
#include "player/loudness.h"
#include "player/my_music.h"
#include "player/player_events.h"
#include "player/player_record.h"
#include "player/queue_record.h"
#include "player/song_lyrics.h"
#include "player/volume.h"
#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/lyrics.h"
#include "service/request.h"
#include "service/search.h"
#include "service/song_detail.h"

void TraceSongLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

namespace {

constexpr char NextAlias[] = "next_mp3";

enum class Purpose { Now, Next, Restore };

// Detail, then Cover, then Opening until the device answers. A next song is
// Joined once it is to play right after the current one and Heard once heard;
// GivenUp when it failed, so it is not tried again before the next start or
// seek. A restored song is Shown once its detail and cover came, and waits for play.
enum class Stage { Idle, Detail, Cover, Opening, Joined, Heard, GivenUp, Shown };

// Its ticket goes out with each request; a reply with another ticket belongs
// to an open given up, and is dropped.
struct OpeningSong {
  Purpose purpose = Purpose::Now;
  WPARAM ticket = 0;
  Stage stage = Stage::Idle;
  Song song{};
  int row = 0;
  int32_t index = -1;
  int64_t resumeAtMs = 0;
  std::string address{};   // what the sound device opens: the stream, or a downloaded file
  std::string coverUrl{};  // the cover's address
  PixelImage cover{};
  bool lyricsCame = false;
  LyricsReply lyrics{};
  MCIDEVICEID device = 0;
  bool idTraced = false;
  bool gone = false;  // restored: the service no longer has it
  // Said if the open fails: what the detail request learnt of the service.
  FailReason why = FailReason::Unsupported;
  SongGains gains{};  // the detail's: what its stream's gain is chosen from
};

WPARAM LastTicket = 0;
DirectSongLookup DirectLookup = nullptr;
OpeningSong Current{.purpose = Purpose::Now};  // playing now, or brought back
OpeningSong Next{.purpose = Purpose::Next};
// Opens a newer start gave up: each still answers once, and that answer is not
// the end of a song.
std::set<MCIDEVICEID> AbandonedOpens;
OpenOutcome Outcome;

PlayerState& R = PlayerRecord;

// An album plays in order when a neighbour in the queue is of the same album.
bool AlbumInOrder(int32_t index) {
  const std::vector<Song>& songs = QueueRecord.songs;
  if (index < 0) index = QueueRecord.current;
  if (QueueRecord.fm || index < 0 || size_t(index) >= songs.size() || songs[size_t(index)].album.empty())
    return false;
  const std::string& album = songs[size_t(index)].album;
  return (index > 0 && songs[size_t(index) - 1].album == album) ||
         (size_t(index) + 1 < songs.size() && songs[size_t(index) + 1].album == album);
}

// A loudness or equalizer change: heard at once on the stream playing and on
// the one prepared to follow it.
void RefreshTones() {
  if (Current.purpose == Purpose::Now && Current.stage == Stage::Idle && !R.starting)
    ApplySongTone(PlayerAlias, Current.gains, AlbumInOrder(Current.index), true);
  if (Next.stage == Stage::Opening || Next.stage == Stage::Joined)
    ApplySongTone(NextAlias, Next.gains, AlbumInOrder(Next.index), true);
}

void TraceId() {
  if (Current.idTraced) return;
  Current.idTraced = true;
  TraceSongLine(std::to_string(Current.song.id));
}

// Every double click leaves its pair of trace lines, even one a newer start superseded.
void TraceRow() {
  TraceId();
  if (Current.row > 0) TraceSongLine(std::to_string(Current.row) + ":" + std::to_string(Current.song.id));
}

// A file address with every byte outside the plain ones escaped, so no name can end the command's quotes.
std::string FileUri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// Texts someone knows better than the queue replace the song's own; a text
// they do not know leaves the song's as it was.
void TakeTexts(Song& song, const std::string& title, const std::string& artist) {
  if (!title.empty()) song.title = title;
  if (artist.empty()) return;
  if (song.artists.empty())
    song.artists.push_back(artist);
  else
    song.artists.front() = artist;
}

// A downloaded song opens its file with the texts the store keeps and the
// cover the file carries: no request comes first. Any other asks the detail.
void ContinueToOpen(OpeningSong& s);

void Begin(OpeningSong& s) {
  s.ticket = ++LastTicket;
  if (DirectSong direct; DirectLookup && DirectLookup(s.song, direct)) {
    s.address = direct.file.empty() ? direct.address : FileUri(direct.file);
    s.coverUrl = direct.pictureUrl;
    s.why = FailReason::Unreachable;
    if (direct.resumeAtMs >= 0 && s.purpose == Purpose::Now) s.resumeAtMs = direct.resumeAtMs;
    if (s.coverUrl.empty()) return ContinueToOpen(s);
    s.stage = Stage::Cover;
    StartCoverFetch(PlayerMailbox(), WM_SONG_COVER, s.ticket, s.coverUrl, ScaleInt(CoverSide));
    return;
  }
  s.address = SongStreamUrl(s.song.id);
  s.coverUrl = s.song.coverUrl;
  const DownloadEntry* entry = FindDownload(s.song);
  const bool downloaded = entry && !DownloadedFile(s.song).empty();
  if (!downloaded) {
    s.stage = Stage::Detail;
    StartApiGet(PlayerMailbox(), WM_SONG_DETAIL, s.ticket, SongDetailPath(s.song.id));
  }
  // The lyrics go their own way beside the open and never hold it up.
  if (s.purpose != Purpose::Restore)
    StartApiGet(PlayerMailbox(), WM_SONG_LYRICS, s.ticket, LyricPath(s.song.id));
  if (!downloaded) return;
  TakeTexts(s.song, entry->song.title, FirstArtist(entry->song));
  s.coverUrl = entry->song.coverUrl;
  s.address = FileUri(entry->path);
  s.stage = Stage::Cover;
  StartFileCoverFetch(PlayerMailbox(), WM_SONG_COVER, s.ticket, entry->path, ScaleInt(CoverSide));
}

OpeningSong* Waiting(WPARAM ticket, Stage stage) {
  for (OpeningSong* s : {&Current, &Next}) {
    if (s->ticket == ticket && s->stage == stage) return s;
  }
  return nullptr;
}

// What the player bar shows of the song, once it is heard: every text shown
// comes from the song's one record, so no view can tell another story.
void Adopt(OpeningSong& s) {
  R.songId = s.song.id;
  R.song = s.song;
  if (!s.coverUrl.empty()) R.song.coverUrl = s.coverUrl;
  R.title = FromUtf8(R.song.title.c_str());
  R.artist = FromUtf8(FirstArtist(R.song).c_str());
  R.coverUrl = s.coverUrl;
  R.cover = std::move(s.cover);
}

// The song could not be played: the views say why for a while, then the notice ends.
void TellFailure(FailReason why) {
  R.failure = why;
  R.failedSongId = R.songId;
  SetTimer(PlayerMailbox(), FailureNoticeTimer, FailureNoticeMs, nullptr);
  AnnouncePlayer(EventSongFailed);
}

// --- now ---

void EndStart() {
  Current.stage = Stage::Idle;
  SetWorkInFlight(SongStartWork, false);
}

// Play, from where a restored song was left.
void PlayStartedSong() {
  // A length not known yet (a stream that announces none) does not cancel the resume.
  if (Current.resumeAtMs > 0 && (R.lengthMs <= 0 || Current.resumeAtMs < R.lengthMs)) {
    SeekSong(Current.resumeAtMs);
  } else {
    DevicePlay();
  }
}

// The stream is open (or could not be): what the player bar shows of it, then
// play or stay paused as the user chose meanwhile. The subscribers hear of the
// new song once, now that its record is whole. A stream that could not be
// opened shows the empty bar, is not playing, and the queue decides what next.
void FinishStart(bool opened) {
  R.starting = 0;
  const bool play = R.playing == 1;
  R.playing = 0;
  Adopt(Current);
  PlayerQueryLength();
  PlayerQueryPosition();
  ApplyVolumeToDevice();
  if (opened) ApplySongTone(PlayerAlias, Current.gains, AlbumInOrder(Current.index), false);
  R.unplayable = opened ? 0 : 1;
  if (!opened)
    R.stopped = 1;
  else if (play)
    PlayStartedSong();
  TraceRow();
  EndStart();
  HoldPlaybackEvents(false);
  AnnouncePlayer(EventPlayback);
  if (!opened) TellFailure(Current.why);
  Outcome.end = opened ? OpenEnd::Opened : OpenEnd::Failed;
}

// The song heard so far goes quiet at once, and the subscribers last hear of
// it as paused: a play pressed during the start must find no device to re-arm.
void SilencePreviousSong() {
  if (R.playing == 1 && !R.starting) PlayerPause();
  StopProgressTimer();
  SendDeviceCommand(std::string("close ") + PlayerAlias);
}

void ReplaceStream() {
  TraceId();
  const std::string open = "open \"" + Current.address + "\" type mpegvideo alias " + PlayerAlias + " notify";
  if (mciSendStringA(open.c_str(), nullptr, 0, PlayerMailbox()) != 0) {
    FinishStart(false);  // refused at once: no notify will come
    return;
  }
  Current.stage = Stage::Opening;
  Current.device = mciGetDeviceIDA(PlayerAlias);
}

// A start still in flight is given up: nothing it asked for will show or sound.
void AbandonStart() {
  if (Current.purpose != Purpose::Now || Current.stage == Stage::Idle) return;
  if (Current.stage == Stage::Opening) AbandonedOpens.insert(Current.device);
  TraceRow();
  EndStart();
}

void StartNow(const Song& song, int row, int64_t resumeAtMs) {
  CancelNextSong();
  AbandonStart();
  SilencePreviousSong();
  NoteSongStartsOver();
  WatchToneSettings(RefreshTones);
  HoldPlaybackEvents(true);
  R.songId = song.id;
  R.starting = 1;
  R.playing = 1;
  R.stopped = 0;
  R.unplayable = 0;
  R.positionMs = 0;
  Current = OpeningSong{.purpose = Purpose::Now, .song = song, .row = row, .resumeAtMs = resumeAtMs};
  AnnouncePlayer(EventStartChoice);  // the strip shows the song as about to play
  SetWorkInFlight(SongStartWork, true);
  ForgetLyrics(song.id);
  Begin(Current);
}

// --- restored ---

// The empty player bar; play then moves the queue on.
void ForgetRestoredSong() {
  Current.gone = true;
  const int64_t id = R.songId;
  R = PlayerState{};
  R.songId = id;
  AnnouncePlayer(EventSong);
}

void ShowRestoredCover() {
  Current.stage = Stage::Shown;
  if (!RestoredSongWaiting() || Current.cover.pixels.empty()) return;
  R.coverUrl = Current.coverUrl;
  R.song.coverUrl = Current.coverUrl;
  R.cover = std::move(Current.cover);
  AnnouncePlayer(EventSong);
}

// --- next ---

// The song will start at the end, as any does.
void GiveUpNext() {
  CancelNextSong();
  Next.stage = Stage::GivenUp;
}

void OpenNextStream() {
  const std::string open =
      "open \"" + Next.address + "\" type mpegvideo alias " + NextAlias + " after " + PlayerAlias + " notify";
  if (mciSendStringA(open.c_str(), nullptr, 0, PlayerMailbox()) != 0) return GiveUpNext();
  Next.stage = Stage::Opening;
  Next.device = mciGetDeviceIDA(NextAlias);
}

// The song just heard becomes the player's, as a start would have made it;
// the song that ended counts as played out. From now on the heard song's
// late replies (its lyrics) are the current song's.
void AdoptHeardSong() {
  NoteSongPlayedOut();
  NoteSongStartsOver();
  Adopt(Next);
  R.stopped = 0;
  R.unplayable = 0;
  PlayerQueryLength();
  PlayerQueryPosition();
  ApplyVolumeToDevice();
  NoteListeningResumed();
  ForgetLyrics(Next.song.id);
  if (Next.lyricsCame) ApplyLyricsReply(Next.song.id, Next.lyrics);
  TraceSongLine(std::to_string(Next.song.id));
  Outcome = OpenOutcome{OpenEnd::NextHeard, Next.index};
  const SongGains gains = Next.gains;
  Current = OpeningSong{.purpose = Purpose::Now, .ticket = Next.ticket, .song = Next.song, .idTraced = true};
  Current.gains = gains;
  Next = OpeningSong{.purpose = Purpose::Next, .stage = Stage::Heard};
}

// Ready: joined at once. Heard: the player moves on. Failed: given up.
void OnNextNotify(WPARAM why) {
  if (why != MCI_NOTIFY_SUCCESSFUL) return GiveUpNext();
  if (Next.stage == Stage::Opening) {
    // Its first audio waits before its own gain: set now, heard from its first sample.
    ApplySongTone(NextAlias, Next.gains, AlbumInOrder(Next.index), false);
    const std::string join = std::string("play ") + NextAlias + " notify";
    if (mciSendStringA(join.c_str(), nullptr, 0, PlayerMailbox()) != 0) return GiveUpNext();
    Next.stage = Stage::Joined;
    return;
  }
  if (Next.stage == Stage::Joined) AdoptHeardSong();
}

// --- the pipeline's replies ---

void ContinueToOpen(OpeningSong& s) {
  switch (s.purpose) {
    case Purpose::Now:
      return ReplaceStream();
    case Purpose::Next:
      return OpenNextStream();
    case Purpose::Restore:
      return ShowRestoredCover();
  }
}

void OnDetail(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  OpeningSong* s = Waiting(ticket, Stage::Detail);
  if (!s) return;
  const bool gone = DetailSaysGone(*owned);
  if (owned->error != 0) s->why = FailReason::Unreachable;
  if (gone) s->why = FailReason::Missing;
  if (s->purpose == Purpose::Restore && gone) {
    s->stage = Stage::Shown;
    return ForgetRestoredSong();
  }
  const SongDetail detail = ParseSongDetail(owned->text);
  s->gains = detail.gains;
  // A restored song keeps the session's texts and cover when the service cannot say.
  if (s->purpose != Purpose::Restore) {
    TakeTexts(s->song, detail.title, detail.artist);
    s->coverUrl = detail.coverUrl;
  }
  if (detail.coverUrl.empty()) return ContinueToOpen(*s);
  s->coverUrl = detail.coverUrl;
  s->stage = Stage::Cover;
  StartCoverFetch(PlayerMailbox(), WM_SONG_COVER, ticket, detail.coverUrl, ScaleInt(CoverSide));
}

void OnCover(WPARAM ticket, LPARAM image) {
  std::unique_ptr<PixelImage> owned = TakeCover(image);
  OpeningSong* s = Waiting(ticket, Stage::Cover);
  if (!s) return;
  s->cover = std::move(*owned);
  ContinueToOpen(*s);
}

// Any time after the open asked, even once the song plays; a newer open's
// ticket drops it. A prepared song keeps its lyrics until it is heard.
void OnLyrics(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket == Current.ticket && Current.purpose == Purpose::Now) {
    ApplyLyricsReply(Current.song.id, ParseLyricsReply(owned->text));
    AnnouncePlayer(EventLyrics);
  } else if (ticket == Next.ticket && Next.ticket != 0) {
    Next.lyrics = ParseLyricsReply(owned->text);
    Next.lyricsCame = true;
  }
}

// False when the notify is none of the opener's: the end of a song's play.
bool OnNotify(WPARAM flags, LPARAM device) {
  const auto id = static_cast<MCIDEVICEID>(device);
  if (AbandonedOpens.erase(id) > 0) return true;
  if (Current.purpose == Purpose::Now && Current.stage == Stage::Opening && id == Current.device) {
    // A failed open plays nothing but still shows what the device answers, as a refused one does.
    if (flags == MCI_NOTIFY_SUCCESSFUL || flags == MCI_NOTIFY_FAILURE)
      FinishStart(flags == MCI_NOTIFY_SUCCESSFUL);
    return true;
  }
  if (Next.device == 0 || id != Next.device) return false;
  OnNextNotify(flags);
  return true;
}

}  // namespace

void StartSong(const Song& song, int row) { StartNow(song, row, 0); }

void StartSongAt(const Song& song, int64_t resumeAtMs) { StartNow(song, 0, resumeAtMs); }

void SetDirectSongLookup(DirectSongLookup lookup) { DirectLookup = lookup; }

bool SongStarting() { return Current.purpose == Purpose::Now && Current.stage != Stage::Idle; }

void ShowRestoredSong(const Song& song, int64_t positionMs, int64_t lengthMs) {
  R = PlayerState{};
  R.songId = song.id;
  R.song = song;
  R.title = FromUtf8(song.title.c_str());
  R.artist = FromUtf8(FirstArtist(song).c_str());
  R.coverUrl = song.coverUrl;
  R.lengthMs = lengthMs > 0 ? lengthMs : song.durationMs;
  R.positionMs = std::clamp<int64_t>(positionMs, 0, std::max<int64_t>(R.lengthMs, 0));
  R.totalText = FormatClock(R.lengthMs);
  R.elapsedText = FormatClock(R.positionMs);
  Current = OpeningSong{.purpose = Purpose::Restore, .song = song, .resumeAtMs = R.positionMs};
  AnnouncePlayer(EventPlayback);
}

void CheckRestoredSong() {
  if (RestoredSongWaiting() && Current.stage == Stage::Idle) Begin(Current);
}

bool RestoredSongWaiting() {
  return Current.purpose == Purpose::Restore && Current.song.id != 0 && R.songId == Current.song.id;
}

bool OpenRestoredSong() {
  if (Current.gone) {
    Current = OpeningSong{};
    return false;
  }
  StartNow(Current.song, 0, Current.resumeAtMs);
  return true;
}

bool NextSongWanted() {
  if (Next.stage != Stage::Idle && Next.stage != Stage::Heard) return false;
  return R.playing == 1 && !R.starting;
}

// A stream whose length was not known at its start (the server had not said
// it yet) is asked again, once a song is to follow.
bool NearTheEnd() {
  if (R.lengthMs <= 0) PlayerQueryLength();
  return R.lengthMs > 0 && R.lengthMs - R.positionMs <= PrepareNextAheadMs;
}

bool NextSongStalled() { return Next.stage == Stage::Opening; }

int32_t FailStalledNext() {
  OpeningSong failed = Next;
  CancelNextSong();
  SilencePreviousSong();
  Adopt(failed);
  R.starting = 0;
  R.playing = 0;
  R.stopped = 1;
  R.unplayable = 1;
  R.positionMs = 0;
  PlayerQueryLength();
  PlayerQueryPosition();
  ForgetLyrics(failed.song.id);
  if (failed.lyricsCame) ApplyLyricsReply(failed.song.id, failed.lyrics);
  TraceSongLine(std::to_string(failed.song.id));
  Current =
      OpeningSong{.purpose = Purpose::Now, .ticket = failed.ticket, .song = failed.song, .idTraced = true};
  AnnouncePlayer(EventPlayback);
  TellFailure(FailReason::Unreachable);  // its stream gave nothing in all those seconds
  return failed.index;
}

void PrepareNextSong(const Song& song, int32_t index) {
  Next = OpeningSong{.purpose = Purpose::Next, .song = song, .index = index};
  Begin(Next);
}

// Whatever the preparation asked for comes back to a ticket no longer waited for, and is dropped.
void CancelNextSong() {
  if (Next.device != 0) SendDeviceCommand(std::string("close ") + NextAlias);
  Next = OpeningSong{.purpose = Purpose::Next};
}

void SeekSong(int64_t toMs) {
  if (R.starting) return;
  CancelNextSong();  // prepared again if the seek lands near the end
  PlayerPlayFrom(toMs);
  PlayerQueryPosition();
  AnnouncePlayer(EventPosition);
}

void EndFailureNotice() {
  KillTimer(PlayerMailbox(), FailureNoticeTimer);
  if (R.failure == FailReason::None) return;
  R.failure = FailReason::None;
  R.failedSongId = 0;
  AnnouncePlayer(EventSongFailed);
}

OpenOutcome HandleOpenerMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  Outcome = OpenOutcome{OpenEnd::Busy};
  switch (msg) {
    case WM_SONG_DETAIL:
      OnDetail(wParam, lParam);
      break;
    case WM_SONG_COVER:
      OnCover(wParam, lParam);
      break;
    case WM_SONG_LYRICS:
      OnLyrics(wParam, lParam);
      break;
    case MM_MCINOTIFY:
      if (!OnNotify(wParam, lParam)) return OpenOutcome{};
      break;
    default:
      return OpenOutcome{};
  }
  return Outcome;
}

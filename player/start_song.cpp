#include "player/start_song.h"

#include <cstdio>
#include <set>
#include <string>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "base/work_cursor.h"
#include "player/player_events.h"
#include "player/cover_fetch.h"
#include "player/downloads.h"
#include "player/engine.h"
#include "player/next_song.h"
#include "player/play_queue.h"
#include "player/song_lyrics.h"
#include "player/resume_point.h"
#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/lyrics.h"
#include "service/request.h"
#include "service/song_detail.h"

void TraceSongLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

namespace {

void Trace(const std::string& line) { TraceSongLine(line); }

// Repainted after a start, in this order.
constexpr int RepaintedAfterStart[] = {NowPlayingId, ControlStripId, PlaySettingsId};

enum class StartStage { Idle, Detail, Cover, Opening };

// The start in flight. Its ticket goes out with each request; a reply with an
// older ticket belongs to a start given up, and is dropped.
struct SongStartState {
  WPARAM ticket = 0;
  StartStage stage = StartStage::Idle;
  int64_t songId = 0;
  int row = 0;
  std::string address;  // what the sound device opens: the stream, or a downloaded file
  bool idTraced = false;
  MCIDEVICEID device = 0;
};

SongStartState Starting;
// Opens a newer start gave up: each still answers once, and that answer is not
// the end of a song.
std::set<MCIDEVICEID> AbandonedOpens;

HWND ReplyWindow() { return LookupWindow(ControlStripId); }

void TraceId() {
  if (Starting.idTraced) return;
  Starting.idTraced = true;
  Trace(std::to_string(Starting.songId));
}

// Every double click leaves its pair of trace lines, even one a newer start
// superseded.
void TraceRow() {
  TraceId();
  if (Starting.row > 0) Trace(std::to_string(Starting.row) + ":" + std::to_string(Starting.songId));
}

void EndStart() {
  Starting.stage = StartStage::Idle;
  SetWorkInFlight(SongStartWork, false);
}

void ReadStreamVolume() {
  char reply[100] = {};
  mciSendStringA((std::string("status ") + PlayerAlias + " volume").c_str(), reply, sizeof reply, nullptr);
  reply[sizeof reply - 1] = '\0';
  VolumeLevel = static_cast<int32_t>(ReadReplyNumber(reply));
}

// The stream is open (or could not be): what the player bar shows of it, then
// play or stay paused as the user chose meanwhile. The media controls hear of
// the new song once, now that its record is whole. A stream that could not be
// opened shows the empty bar, is not playing, and the queue decides what next.
void FinishStart(bool opened) {
  Player.starting = 0;
  const bool play = Player.playing == 1;
  Player.playing = 0;
  PlayerQueryLength();
  PlayerQueryPosition();
  ReadStreamVolume();
  for (int id : RepaintedAfterStart) InvalidateRect(LookupWindow(id), nullptr, TRUE);
  Player.unplayable = opened ? 0 : 1;
  if (!opened)
    Player.stopped = 1;
  else if (play)
    PlayStartedSong();
  TraceRow();
  EndStart();
  HoldPlayerNotices(false);
  NotifyPlayerChanged();
  if (opened)
    OnSongOpened();
  else
    OnSongFailed();
}

// The song heard so far goes quiet at once, and the media controls last hear
// of it as paused: a play pressed during the start must find no device to re-arm.
void SilencePreviousSong() {
  if (Player.playing == 1 && !Player.starting) PlayerPause();
  KillTimer(ReplyWindow(), ProgressTimer);
  mciSendStringA((std::string("close ") + PlayerAlias).c_str(), nullptr, 0, nullptr);
}

void ReplaceStream() {
  TraceId();
  const std::string open =
      "open \"" + Starting.address + "\" type mpegvideo alias " + PlayerAlias + " notify";
  if (mciSendStringA(open.c_str(), nullptr, 0, ReplyWindow()) != 0) {
    FinishStart(false);  // refused at once: no notify will come
    return;
  }
  Starting.stage = StartStage::Opening;
  Starting.device = mciGetDeviceIDA(PlayerAlias);
}

// A start still in flight is given up: nothing it asked for will show or sound.
void AbandonStart() {
  if (Starting.stage == StartStage::Idle) return;
  if (Starting.stage == StartStage::Opening) AbandonedOpens.insert(Starting.device);
  TraceRow();
  EndStart();
}

// The search reply names no cover: the queued song takes the detail's.
void KeepCoverUrl(const std::string& coverUrl) {
  const Song* queued = CurrentQueuedSong();
  if (queued && queued->id == Starting.songId) PlayQueue.songs[PlayQueue.current].coverUrl = coverUrl;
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

// A downloaded song opens its file with the texts the store keeps and the cover the
// file carries: no request comes first.
void StartFromFile(const DownloadEntry& entry) {
  Player.title = FromUtf8(entry.song.title.c_str());
  Player.artist = FromUtf8(FirstArtist(entry.song).c_str());
  Player.coverUrl = entry.song.coverUrl;
  Starting.address = FileUri(entry.path);
  Starting.stage = StartStage::Cover;
  StartFileCoverFetch(ReplyWindow(), WM_SONG_COVER, Starting.ticket, entry.path, ScaleInt(CoverSide));
}

bool Current(WPARAM ticket, StartStage stage) { return ticket == Starting.ticket && Starting.stage == stage; }

}  // namespace

// The new song plays once open unless play/pause says otherwise meanwhile.
void StartSong(int64_t songId, int row) {
  CancelNextSong();
  AbandonStart();
  SilencePreviousSong();
  HoldPlayerNotices(true);
  Player.songId = songId;
  Player.starting = 1;
  Player.playing = 1;
  Player.stopped = 0;
  Player.unplayable = 0;
  Player.positionMs = 0;
  InvalidateRect(ReplyWindow(), nullptr, TRUE);  // the strip shows the song as about to play
  Starting.ticket += 1;
  Starting.stage = StartStage::Detail;
  Starting.songId = songId;
  Starting.row = row;
  Starting.idTraced = false;
  Starting.device = 0;
  Starting.address = SongStreamUrl(songId);
  SetWorkInFlight(SongStartWork, true);
  const Song* queued = CurrentQueuedSong();
  Song listed;
  listed.id = songId;
  if (queued && queued->id == songId) listed = *queued;
  const bool downloaded = !DownloadedFile(listed).empty();
  if (!downloaded) StartApiGet(ReplyWindow(), WM_SONG_DETAIL, Starting.ticket, SongDetailPath(songId));
  // The lyrics go their own way beside the start and never hold it up.
  ForgetLyrics(songId);
  StartApiGet(ReplyWindow(), WM_SONG_LYRICS, Starting.ticket, LyricPath(songId));
  if (downloaded) StartFromFile(*FindDownload(listed));
}

bool SongStarting() { return Starting.stage != StartStage::Idle; }

namespace {

void OnSongDetail(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (!Current(ticket, StartStage::Detail)) return;
  const SongDetail detail = ParseSongDetail(owned->text);
  Player.title = FromUtf8(detail.title.c_str());
  Player.artist = FromUtf8(detail.artist.c_str());
  Player.coverUrl = detail.coverUrl;
  KeepCoverUrl(detail.coverUrl);
  if (detail.coverUrl.empty()) {
    Player.cover = PixelImage{};
    ReplaceStream();
    return;
  }
  Starting.stage = StartStage::Cover;
  StartCoverFetch(ReplyWindow(), WM_SONG_COVER, ticket, detail.coverUrl, ScaleInt(CoverSide));
}

void OnSongCover(WPARAM ticket, LPARAM image) {
  std::unique_ptr<PixelImage> owned = TakeCover(image);
  if (!Current(ticket, StartStage::Cover)) return;
  Player.cover = std::move(*owned);
  ReplaceStream();
}

// Any time after the start asked, even once the song plays; a newer start's
// ticket drops it.
void OnSongLyrics(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket != Starting.ticket) return;
  ApplyLyricsReply(Starting.songId, ParseLyricsReply(owned->text));
  if (HWND page = LookupWindow(LyricsPageId)) InvalidateRect(page, nullptr, FALSE);
  NotifyPlayerChanged();
}

bool OnOpenNotify(WPARAM flags, LPARAM device) {
  const auto id = static_cast<MCIDEVICEID>(device);
  if (AbandonedOpens.erase(id) > 0) return true;
  if (Starting.stage != StartStage::Opening || id != Starting.device) return false;
  // A failed open plays nothing but still shows what the device answers, as a refused one does.
  if (flags == MCI_NOTIFY_SUCCESSFUL || flags == MCI_NOTIFY_FAILURE)
    FinishStart(flags == MCI_NOTIFY_SUCCESSFUL);
  return true;
}

}  // namespace

bool HandleSongStartMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SONG_DETAIL:
      OnSongDetail(wParam, lParam);
      return true;
    case WM_SONG_COVER:
      OnSongCover(wParam, lParam);
      return true;
    case WM_SONG_LYRICS:
      OnSongLyrics(wParam, lParam);
      return true;
    case MM_MCINOTIFY:
      return OnOpenNotify(wParam, lParam);
  }
  return false;
}

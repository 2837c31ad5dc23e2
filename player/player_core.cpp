// The player's mailbox read: every reply, notify and timer of the player
// arrives here and goes to the part it belongs to, top down.
#include "base/app_messages.h"
#include "player/playlists.h"
#include "player/downloads.h"
#include "player/engine.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/personal_fm.h"
#include "player/play_queue.h"
#include "player/player_commands.h"
#include "player/player_record.h"
#include "player/scrobble.h"
#include "player/podcasts.h"
#include "player/song_opener.h"

namespace {

void PrepareNextWhenNear() {
  int32_t index = NoSong;
  Song song;
  if (NextSongWanted() && PeekSongAfterEnd(index, song) && NearTheEnd()) PrepareNextSong(song, index);
}

// Every second while playing: where the song is, and the next one prepared near its end.
void Tick() {
  const PlayerState& p = PlayerRecord;
  if (p.playing == 0 || p.starting) StopProgressTimer();
  if (p.starting) return;
  // The listens count positions heard: asked first.
  PlayerQueryPosition();
  if (p.playing == 1) NoteListeningTick();
  PrepareNextWhenNear();
  AnnouncePlayer(EventPosition);
}

// The song played out. A prepared song that has not sounded by now stalls,
// and is given up at the join as a failed one is: the queue moves on from it.
void EndTheSong() {
  NoteSongPlayedOut();
  if (!NextSongStalled()) return OnSongEnded();
  AdvanceToPreparedSong(FailStalledNext());
  OnSongFailed();
}

// An open's notify belongs to the opener; only a play's can end a song.
void OnOpenerMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const OpenOutcome outcome = HandleOpenerMessage(msg, wParam, lParam);
  switch (outcome.end) {
    case OpenEnd::NotMine:
      if (msg == MM_MCINOTIFY && IsEndOfSong(wParam, lParam)) EndTheSong();
      break;
    case OpenEnd::Busy:
      break;
    case OpenEnd::Opened:
      KeepQueuedCover(Player.songId, Player.coverUrl);
      OnSongOpened();
      break;
    case OpenEnd::Failed:
      KeepQueuedCover(Player.songId, Player.coverUrl);
      OnSongFailed();
      break;
    case OpenEnd::NextHeard:
      AdvanceToPreparedSong(outcome.nextIndex);
      KeepQueuedCover(Player.songId, Player.coverUrl);
      AnnouncePlayer(EventPlayback);
      break;
  }
}

void ReadMailbox(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (HandleListensMessage(msg, wParam, lParam)) return;
  if (HandlePodcastMessage(msg, wParam, lParam)) return;
  switch (msg) {
    case WM_TIMER:
      if (wParam == ProgressTimer) Tick();
      if (wParam == SkipFailedTimer) SkipFailedSong();
      if (wParam == FmRetryTimer) RetryFm();
      if (wParam == FailureNoticeTimer) EndFailureNotice();
      return;
    case WM_DOWNLOAD_PROGRESS:
    case WM_DOWNLOAD_DONE:
      HandleDownloadMessage(msg, wParam, lParam);
      return;
    case WM_FM_REPLY:
      ApplyFmReply(wParam, lParam);
      return;
    case WM_PLAYLIST_IMPORTED:
    case WM_PLAYLIST_EXPORTED:
      HandlePlaylistMessage(msg, wParam, lParam);
      return;
    default:
      OnOpenerMessage(msg, wParam, lParam);
  }
}

}  // namespace

void StartPlayer() {
  SetMailboxReader(ReadMailbox);
  PlayerMailbox();
  StartPodcasts();
}

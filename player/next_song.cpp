#include "player/next_song.h"

#include <memory>
#include <string>

#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/cover_fetch.h"
#include "player/engine.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/player_events.h"
#include "player/song_lyrics.h"
#include "player/start_song.h"
#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/lyrics.h"
#include "service/request.h"
#include "service/search.h"
#include "service/song_detail.h"

namespace {

constexpr char NextAlias[] = "next_mp3";
constexpr int RepaintedWhenHeard[] = {NowPlayingId, ControlStripId, PlaySettingsId};

// Detail, then cover, then Opening until its first audio waits in the
// pipeline; Joined once it is to play right after the current one; Done once
// heard; GivenUp when it failed, so it is not tried again before the next
// start or seek.
enum class NextStage { Idle, Detail, Cover, Opening, Joined, Done, GivenUp };

// A reply or notify of an older preparation carries an older ticket or device, and is dropped.
struct NextSongState {
  WPARAM ticket = 0;
  NextStage stage = NextStage::Idle;
  int32_t index = NoSong;  // in the queue; NoSong for the repeated song of a cleared queue
  int64_t songId = 0;
  std::string title, artist, coverUrl;  // ANSI texts, the detail's cover address
  PixelImage cover;
  bool lyricsCame = false;
  LyricsReply lyrics;
  MCIDEVICEID device = 0;
};

NextSongState Next;

HWND ReplyWindow() { return LookupWindow(ControlStripId); }

// The song will start at the end, as any does.
void GiveUp() {
  CancelNextSong();
  Next.stage = NextStage::GivenUp;
}

// A stream whose length was not known at its start (the server had not said
// it yet) is asked again, once a song is to follow.
bool NearTheEnd() {
  if (Player.lengthMs <= 0) PlayerQueryLength();
  return Player.lengthMs > 0 && Player.lengthMs - Player.positionMs <= PrepareNextAheadMs;
}

void OpenNextStream() {
  const std::string open = "open \"" + SongStreamUrl(Next.songId) + "\" type mpegvideo alias " + NextAlias +
                           " after " + PlayerAlias + " notify";
  if (mciSendStringA(open.c_str(), nullptr, 0, ReplyWindow()) != 0) return GiveUp();
  Next.stage = NextStage::Opening;
  Next.device = mciGetDeviceIDA(NextAlias);
}

void OnNextDetail(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket != Next.ticket || Next.stage != NextStage::Detail) return;
  const SongDetail detail = ParseSongDetail(owned->text);
  Next.title = FromUtf8(detail.title.c_str());
  Next.artist = FromUtf8(detail.artist.c_str());
  Next.coverUrl = detail.coverUrl;
  if (detail.coverUrl.empty()) return OpenNextStream();
  Next.stage = NextStage::Cover;
  StartCoverFetch(ReplyWindow(), WM_NEXT_SONG_COVER, ticket, detail.coverUrl, ScaleInt(CoverSide));
}

void OnNextCover(WPARAM ticket, LPARAM image) {
  std::unique_ptr<PixelImage> owned = TakeCover(image);
  if (ticket != Next.ticket || Next.stage != NextStage::Cover) return;
  Next.cover = std::move(*owned);
  OpenNextStream();
}

// Kept until the song is heard; applied at once if it already is.
void OnNextLyrics(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket != Next.ticket) return;
  Next.lyrics = ParseLyricsReply(owned->text);
  Next.lyricsCame = true;
  if (Next.stage != NextStage::Done) return;
  ApplyLyricsReply(Next.songId, Next.lyrics);
  if (HWND page = LookupWindow(LyricsPageId)) InvalidateRect(page, nullptr, FALSE);
  NotifyPlayerChanged();
}

// The song just heard becomes the player's, as a start would have made it;
// the song that ended counts as played out.
void AdoptHeardSong() {
  NoteSongPlayedOut();
  if (Next.index != NoSong) AdvanceToPreparedSong(Next.index);
  if (const Song* queued = CurrentQueuedSong(); queued && queued->id == Next.songId)
    PlayQueue.songs[PlayQueue.current].coverUrl = Next.coverUrl;
  Player.songId = Next.songId;
  Player.title = Next.title;
  Player.artist = Next.artist;
  Player.coverUrl = Next.coverUrl;
  Player.cover = std::move(Next.cover);
  Player.stopped = 0;
  Player.unplayable = 0;
  PlayerQueryLength();
  PlayerQueryPosition();
  NoteListeningResumed();
  ForgetLyrics(Next.songId);
  if (Next.lyricsCame) ApplyLyricsReply(Next.songId, Next.lyrics);
  if (HWND page = LookupWindow(LyricsPageId)) InvalidateRect(page, nullptr, FALSE);
  for (int id : RepaintedWhenHeard) InvalidateRect(LookupWindow(id), nullptr, TRUE);
  TraceSongLine(std::to_string(Next.songId));
  NotifyPlayerChanged();
}

// Ready: joined at once. Heard: the player moves on. Failed: given up.
void OnNextNotify(WPARAM why) {
  if (why != MCI_NOTIFY_SUCCESSFUL) return GiveUp();
  if (Next.stage == NextStage::Opening) {
    const std::string join = std::string("play ") + NextAlias + " notify";
    if (mciSendStringA(join.c_str(), nullptr, 0, ReplyWindow()) != 0) return GiveUp();
    Next.stage = NextStage::Joined;
    return;
  }
  if (Next.stage != NextStage::Joined) return;
  Next.stage = NextStage::Done;
  Next.device = 0;
  AdoptHeardSong();
}

}  // namespace

void KeepNextSongPrepared() {
  if (Next.stage != NextStage::Idle && Next.stage != NextStage::Done) return;
  if (Player.playing != 1 || Player.starting) return;
  int32_t index = NoSong;
  int64_t songId = 0;
  if (!PeekSongAfterEnd(index, songId) || !NearTheEnd()) return;
  Next =
      NextSongState{.ticket = Next.ticket + 1, .stage = NextStage::Detail, .index = index, .songId = songId};
  StartApiGet(ReplyWindow(), WM_NEXT_SONG_DETAIL, Next.ticket, SongDetailPath(songId));
  StartApiGet(ReplyWindow(), WM_NEXT_SONG_LYRICS, Next.ticket, LyricPath(songId));
}

// Whatever the preparation asked for comes back to a new ticket and is dropped.
void CancelNextSong() {
  if (Next.device != 0) mciSendStringA((std::string("close ") + NextAlias).c_str(), nullptr, 0, nullptr);
  Next = NextSongState{.ticket = Next.ticket + 1};
}

bool HandleNextSongMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NEXT_SONG_DETAIL:
      OnNextDetail(wParam, lParam);
      return true;
    case WM_NEXT_SONG_COVER:
      OnNextCover(wParam, lParam);
      return true;
    case WM_NEXT_SONG_LYRICS:
      OnNextLyrics(wParam, lParam);
      return true;
    case MM_MCINOTIFY:
      if (Next.device == 0 || static_cast<MCIDEVICEID>(lParam) != Next.device) return false;
      OnNextNotify(wParam);
      return true;
  }
  return false;
}

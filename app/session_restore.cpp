// Bringing the session back: the player bar shows the song paused where it
// was, nothing opened; the service is asked about the song after the first
// frame, for its cover or to learn it is gone.
#include <algorithm>

#include "app/mini_routing.h"
#include "app/session.h"
#include "base/app_messages.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/cover_fetch.h"
#include "player/engine.h"
#include "player/play_queue.h"
#include "player/resume_point.h"
#include "player/start_song.h"
#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/json.h"
#include "service/request.h"
#include "service/search.h"
#include "service/song_detail.h"
#include "ui/footer/play_settings.h"

namespace {

constexpr int RepaintedAfterRestore[] = {NowPlayingId, ControlStripId, PlaySettingsId, VolumePanelId};

void RepaintPlayerBar() {
  for (int id : RepaintedAfterRestore) InvalidateRect(LookupWindow(id), nullptr, TRUE);
  MiniPlayerChanged();
}

void RestoreVolume(const SessionRecord& s) {
  if (s.volume < 0) return;
  SavedVolume = s.volume;
  VolumeLevel = s.muted ? 0 : s.volume;
}

void ShowRestoredSong(const Song& song, const SessionRecord& s) {
  Player = PlayerState{};
  Player.songId = song.id;
  Player.title = FromUtf8(song.title.c_str());
  Player.artist = FromUtf8(FirstArtist(song).c_str());
  Player.coverUrl = song.coverUrl;
  Player.lengthMs = s.lengthMs > 0 ? s.lengthMs : song.durationMs;
  Player.positionMs = std::clamp<int64_t>(s.positionMs, 0, Player.lengthMs);
  Player.totalText = FormatClock(Player.lengthMs);
  Player.elapsedText = FormatClock(Player.positionMs);
  PendingResume = ResumePoint{.songId = song.id, .positionMs = Player.positionMs};
}

// The restored song is still the one shown and nobody has pressed play yet.
bool StillWaiting() {
  return PendingResume.songId != 0 && PendingResume.songId == Player.songId && !SongStarting();
}

// The service answered and names no song: an empty list, or a "not found".
// A reply that reports some other trouble (a code but 200 or 404) says nothing.
bool SongIsGone(const HttpReply& reply) {
  rapidjson::Document document;
  if (reply.error != 0 || !ParseJson(reply.text, document) || !document.IsObject()) return false;
  const int64_t code = JsonInteger(JsonMember(&document, "code"));
  if (code != 0 && code != 200 && code != 404) return false;
  return JsonFirstElement(JsonArray(JsonMember(&document, "songs"))) == nullptr;
}

// The empty player bar; play then moves the queue on.
void ForgetRestoredSong() {
  PendingResume.missing = true;
  const int64_t id = Player.songId;
  Player = PlayerState{};
  Player.songId = id;
  RepaintPlayerBar();
}

}  // namespace

void RestoreSession(HWND mainWindow) {
  const SessionRecord& s = RestoredSession;
  RestoreVolume(s);
  SetPlayMode(s.mode);
  if (!s.queue.empty()) {
    RestoreQueue(s.queue, s.current);
    if (const Song* song = CurrentQueuedSong()) ShowRestoredSong(*song, s);
  }
  const bool maximized = s.window.known && s.window.maximized;
  if (s.mini.on) {
    StartInMiniMode(maximized);
  } else if (maximized) {
    ShowWindow(mainWindow, SW_MAXIMIZE);
  }
  RepaintPlayerBar();
}

void CheckRestoredSong(HWND mainWindow) {
  if (!StillWaiting()) return;
  StartApiGet(mainWindow, WM_RESTORE_DETAIL, 0, SongDetailPath(PendingResume.songId));
}

void OnRestoreDetail(WPARAM, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (!StillWaiting()) return;
  if (SongIsGone(*owned)) {
    ForgetRestoredSong();
    return;
  }
  const SongDetail detail = ParseSongDetail(owned->text);
  if (detail.coverUrl.empty()) return;
  Player.coverUrl = detail.coverUrl;
  StartCoverFetch(LookupWindow(MainWindowId), WM_RESTORE_COVER, 0, detail.coverUrl, ScaleInt(CoverSide));
}

void OnRestoreCover(WPARAM, LPARAM image) {
  std::unique_ptr<PixelImage> owned = TakeCover(image);
  if (!StillWaiting()) return;
  Player.cover = std::move(*owned);
  InvalidateRect(LookupWindow(NowPlayingId), nullptr, TRUE);
  MiniPlayerChanged();
}

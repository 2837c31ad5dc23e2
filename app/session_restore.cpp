// Bringing the session back: the player shows the song paused where it was,
// nothing opened; the windows are put back as they were.
#include "app/desk_lyrics_routing.h"
#include "app/mini_routing.h"
#include "app/session.h"
#include "player/player_commands.h"
#include "player/song_opener.h"
#include "store/settings_file.h"

void RestoreSession(HWND mainWindow) {
  const SessionRecord& s = RestoredSession;
  if (s.volume >= 0) RestoreVolume(s.volume, s.muted);
  SetPlayMode(s.mode);
  // Off, the listener starts with an empty queue; the window, volume and mode still come back.
  if (!s.queue.empty() && SettingFlag("playback.restoreSession", true)) {
    RestoreQueue(s.queue, s.current);
    if (const Song* song = CurrentQueuedSong()) ShowRestoredSong(*song, s.positionMs, s.lengthMs);
  }
  const bool maximized = s.window.known && s.window.maximized;
  if (s.mini.on) {
    StartInMiniMode(maximized);
  } else if (maximized) {
    ShowWindow(mainWindow, SW_MAXIMIZE);
  }
  RestoreDeskLyrics(s.deskLyrics);
}

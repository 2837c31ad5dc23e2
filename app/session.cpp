// Keeping the session: the record is taken from the player and the windows on
// the GUI thread; the file is written on a work item, newest record wins.
#include "app/session.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "app/desk_lyrics_routing.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "player/song_opener.h"
#include "ui/shell/window_ids.h"

SessionRecord RestoredSession;

namespace {

constexpr UINT SaveDelayMs = 1000;          // settles a slider drag or a run of clicks
constexpr UINT PositionSaveDelayMs = 5000;  // the position alone, while a song plays

std::string Path;  // set once by LoadSession
SessionWindow WindowPlace;
SessionMini MiniPlace;
SessionRecord Scheduled;  // what the last write was asked to keep
UINT ArmedDelayMs = 0;    // 0: no write scheduled

// Writes may overlap on work items: under the lock, one older than the last
// written is dropped, so the file never goes back to an older state.
std::mutex WriteLock;
uint64_t NewestWrite = 0, LastWritten = 0;  // NewestWrite: GUI thread only

struct WriteJob {
  uint64_t generation;
  std::string path;
  SessionRecord session;
};

void WriteNow(const WriteJob& job) {
  std::lock_guard<std::mutex> hold(WriteLock);
  if (job.generation <= LastWritten) return;
  WriteSessionFile(job.path, job.session);
  LastWritten = job.generation;
}

DWORD RunWrite(LPVOID context) {
  std::unique_ptr<WriteJob> job(static_cast<WriteJob*>(context));
  WriteNow(*job);
  return 0;
}

// Muted keeps the level the speaker gives back.
void TakeVolume(SessionRecord& s) {
  s.muted = VolumeMuted();
  s.volume = std::clamp(s.muted ? Volume.saved : Volume.level, 0, FullVolume);
}

SessionRecord CurrentSession() {
  SessionRecord s;
  TakeVolume(s);
  s.mode = CurrentPlayMode();
  s.queue = PlayQueue.songs;
  s.current = PlayQueue.current;
  const Song* song = CurrentQueuedSong();
  if (song && song->id == Player.songId) {
    s.positionMs = std::max<int64_t>(Player.positionMs, 0);
    s.lengthMs = std::max<int64_t>(Player.lengthMs, 0);
  }
  s.window = WindowPlace;
  s.mini = MiniPlace;
  s.deskLyrics = DeskLyricsForSession();
  return s;
}

bool OnlyThePositionMoved(SessionRecord now, const SessionRecord& before) {
  now.positionMs = before.positionMs;
  return now == before;
}

void Arm(UINT delayMs) {
  HWND main = LookupWindow(MainWindowId);
  if (!main || (ArmedDelayMs != 0 && ArmedDelayMs <= delayMs)) return;
  ArmedDelayMs = delayMs;
  SetTimer(main, SessionTimer, delayMs, nullptr);
}

// The strip's position can be a second old, and a pause does not read it:
// the device is asked, while a stream of the current song is open.
void ReadPosition() {
  if (Player.songId != 0 && !RestoredSongWaiting() && !SongStarting()) PlayerQueryPosition();
}

void StartWrite(SessionRecord session) {
  if (Path.empty()) return;
  auto job = std::make_unique<WriteJob>(WriteJob{++NewestWrite, Path, std::move(session)});
  if (QueueUserWorkItem(RunWrite, job.get(), WT_EXECUTELONGFUNCTION)) {
    job.release();
  } else {
    WriteNow(*job);
  }
}

}  // namespace

void LoadSession() {
  Path = SessionPath();
  RestoredSession = ReadSessionFile(Path);
  WindowPlace = RestoredSession.window;
  MiniPlace = RestoredSession.mini;
  Scheduled = RestoredSession;
}

RECT SavedWindowRect(int defaultWidth, int defaultHeight) {
  if (!WindowPlace.known) return RECT{CW_USEDEFAULT, CW_USEDEFAULT, defaultWidth, defaultHeight};
  return RECT{WindowPlace.x, WindowPlace.y, std::max(WindowPlace.width, defaultWidth),
              std::max(WindowPlace.height, defaultHeight)};
}

void NoteWindowPlace(HWND mainWindow) {
  if (Path.empty()) return;
  WindowPlace.known = true;
  WindowPlace.maximized = IsZoomed(mainWindow) != 0;
  // A maximised or minimised window keeps the normal rectangle it had.
  if (!WindowPlace.maximized && !IsIconic(mainWindow)) {
    RECT r;
    GetWindowRect(mainWindow, &r);
    WindowPlace.x = r.left, WindowPlace.y = r.top;
    WindowPlace.width = r.right - r.left, WindowPlace.height = r.bottom - r.top;
  }
  NoteSessionChange();
}

void NoteMiniMode(bool on) {
  MiniPlace.on = on;
  NoteSessionChange();
}

void NoteMiniPlace(HWND mini) {
  if (IsIconic(mini)) return;
  RECT r;
  GetWindowRect(mini, &r);
  MiniPlace.placed = true;
  MiniPlace.x = r.left, MiniPlace.y = r.top;
  NoteSessionChange();
}

SessionMini SavedMini() { return MiniPlace; }

void NoteSessionChange(PlayerEvents) {
  if (Path.empty()) return;
  const SessionRecord now = CurrentSession();
  if (now == Scheduled) return;
  Arm(Player.playing == 1 && OnlyThePositionMoved(now, Scheduled) ? PositionSaveDelayMs : SaveDelayMs);
}

void OnSessionTimer(HWND mainWindow) {
  KillTimer(mainWindow, SessionTimer);
  ArmedDelayMs = 0;
  ReadPosition();
  SessionRecord now = CurrentSession();
  if (now == Scheduled) return;
  Scheduled = now;
  StartWrite(std::move(now));
}

void SaveSessionNow() {
  if (Path.empty()) return;
  ReadPosition();
  WriteNow(WriteJob{++NewestWrite, Path, CurrentSession()});
}

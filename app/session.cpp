// Keeping the session: the record is taken from the player and the windows on
// the GUI thread; the file is written on a work item, newest record wins.
#include "app/session.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "app/desk_lyrics_routing.h"
#include "base/display_scale.h"
#include "base/window_table.h"
#include "player/player_commands.h"
#include "player/song_opener.h"
#include "ui/shell/window_ids.h"

SessionRecord RestoredSession;

namespace {

int DisplayDpi() { return std::max(1, int(std::lround(ScaleFactor * 96))); }

constexpr UINT SaveDelayMs = 1000;          // settles a slider drag or a run of clicks
constexpr UINT PositionSaveDelayMs = 5000;  // the position alone, while a song plays

std::string Path;  // set once by LoadSession
SessionWindow WindowPlace;
SessionMini MiniPlace;
SessionRecord Scheduled;  // what the last write was asked to keep
UINT ArmedDelayMs = 0;    // 0: no write scheduled

// Writes may overlap on work items: under the lock, one older than the last
// written is dropped, so the file never goes back to an older state.
// A write of the position alone stands for the whole record only once the
// whole record asked before it is on disk; until then it writes the whole.
std::mutex WriteLock;
uint64_t NewestWrite = 0, NewestWhole = 0;       // GUI thread only
uint64_t LastWritten = 0, LastWholeWritten = 0;  // under WriteLock

struct WriteJob {
  uint64_t generation;
  std::string path;
  SessionRecord session;
  bool positionOnly = false;
  uint64_t wholeBefore = 0;  // the newest whole write asked before this one
};

void WriteNow(const WriteJob& job) {
  std::lock_guard<std::mutex> hold(WriteLock);
  if (job.generation <= LastWritten) return;
  if (job.positionOnly && LastWholeWritten >= job.wholeBefore) {
    WriteSessionPosition(job.path, job.session);
  } else {
    WriteSessionFile(job.path, job.session);
    LastWholeWritten = job.generation;
  }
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

// The position file holds the length too: a stream's length can be corrected as it plays.
bool OnlyThePositionMoved(SessionRecord now, const SessionRecord& before) {
  now.positionMs = before.positionMs;
  now.lengthMs = before.lengthMs;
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

WriteJob MakeJob(SessionRecord session, bool positionOnly) {
  const uint64_t generation = ++NewestWrite;
  if (!positionOnly) NewestWhole = generation;
  return WriteJob{generation, Path, std::move(session), positionOnly, NewestWhole};
}

void StartWrite(SessionRecord session, bool positionOnly) {
  if (Path.empty()) return;
  auto job = std::make_unique<WriteJob>(MakeJob(std::move(session), positionOnly));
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

RECT SavedWindowRect(int minimumWidth, int minimumHeight) {
  if (!WindowPlace.known) return RECT{CW_USEDEFAULT, CW_USEDEFAULT, minimumWidth, minimumHeight};
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // In 64 bits: the file's numbers can be anything a 32-bit integer holds.
  int64_t width = WindowPlace.width, height = WindowPlace.height;
  if (WindowPlace.dpi > 0) {
    width = width * DisplayDpi() / WindowPlace.dpi;
    height = height * DisplayDpi() / WindowPlace.dpi;
  }
  const int64_t workWidth = std::max<int64_t>(int64_t(work.right) - work.left, 1);
  const int64_t workHeight = std::max<int64_t>(int64_t(work.bottom) - work.top, 1);
  width = std::min(std::max<int64_t>(width, minimumWidth), workWidth);
  height = std::min(std::max<int64_t>(height, minimumHeight), workHeight);
  // Wholly on the work area, so its caption can always be reached.
  const int64_t x = std::clamp<int64_t>(WindowPlace.x, work.left, work.right - width);
  const int64_t y = std::clamp<int64_t>(WindowPlace.y, work.top, work.bottom - height);
  return RECT{int(x), int(y), int(width), int(height)};
}

void NoteWindowPlace(HWND mainWindow) {
  if (Path.empty()) return;
  WindowPlace.known = true;
  WindowPlace.maximized = IsZoomed(mainWindow) != 0;
  // A maximised or minimised window keeps the normal rectangle it had.
  if (!WindowPlace.maximized && !IsIconic(mainWindow)) {
    RECT r;
    GetWindowRect(mainWindow, &r);
    WindowPlace.dpi = DisplayDpi();  // the kept rectangle's own scale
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
  const bool positionOnly = OnlyThePositionMoved(now, Scheduled);
  Scheduled = now;
  StartWrite(std::move(now), positionOnly);
}

void SaveSessionNow() {
  if (Path.empty()) return;
  ReadPosition();
  SessionRecord now = CurrentSession();
  // Nothing changed: the whole is written, in case the file went missing meanwhile.
  const bool positionOnly = now != Scheduled && OnlyThePositionMoved(now, Scheduled);
  Scheduled = now;
  WriteNow(MakeJob(std::move(now), positionOnly));
}

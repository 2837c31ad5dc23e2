#include "player/personal_fm.h"

#include <algorithm>

#include "base/app_messages.h"
#include "player/engine.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/start_song.h"
#include "service/endpoints.h"
#include "service/request.h"
#include "service/search.h"

namespace {

struct FmRequest {
  HWND replyWindow = nullptr;
  WPARAM ticket = 0;
  bool inFlight = false;
  bool advanceWhenIn = false;  // 下一首 found no song left: play the first that comes
};
FmRequest Fm;

void AskForMore() {
  if (Fm.inFlight || !Fm.replyWindow) return;
  Fm.inFlight = true;
  Fm.ticket += 1;
  StartApiGet(Fm.replyWindow, WM_FM_REPLY, Fm.ticket, PersonalFmPath);
}

bool Queued(int64_t id) {
  return std::any_of(PlayQueue.songs.begin(), PlayQueue.songs.end(),
                     [&](const Song& s) { return s.id == id; });
}

void StartQueued(int32_t index) {
  PlayQueue.current = index;
  StartSong(PlayQueue.songs[index].id, 0);
}

}  // namespace

bool FmPlaying() { return PlayQueue.fm && CurrentQueuedSong() != nullptr; }

void StartFm(HWND replyWindow) {
  Fm.replyWindow = replyWindow;
  if (FmPlaying()) return;
  Fm.advanceWhenIn = true;
  Fm.inFlight = false;  // a reply for an earlier FM is dropped by its ticket
  AskForMore();
}

// Songs already queued or disliked are left out. The first songs of a new FM
// become the queue; later ones join the end of FM's queue.
void ApplyFmReply(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket != Fm.ticket || !Fm.inFlight) return;
  Fm.inFlight = false;
  const bool fresh = !FmPlaying();
  if (fresh) PlayQueue = PlayQueueState{{}, -1, true};
  const int32_t firstNew = static_cast<int32_t>(PlayQueue.songs.size());
  for (const Song& song : ReadFmSongs(owned->text)) {
    if (song.id != 0 && !Queued(song.id) && !SongDisliked(song)) PlayQueue.songs.push_back(song);
  }
  const bool gotSome = static_cast<int32_t>(PlayQueue.songs.size()) > firstNew;
  // The last song ran out while these were on their way: FM goes on with them.
  const bool ranOut = Player.stopped && PlayQueue.current == firstNew - 1;
  if ((Fm.advanceWhenIn || ranOut) && gotSome) {
    Fm.advanceWhenIn = false;
    StartQueued(firstNew);
  }
  KeepFmFed();
}

void FmNext() {
  if (!FmPlaying()) return;
  if (HasNextSong()) {
    PlayNextSong();
  } else {
    Fm.advanceWhenIn = true;
    AskForMore();
  }
  KeepFmFed();
}

void FmDislike() {
  if (const Song* song = CurrentQueuedSong(); song && PlayQueue.fm) DislikeSong(*song);
  FmNext();
}

void KeepFmFed() {
  if (!PlayQueue.fm) return;
  if (PlayQueue.current >= static_cast<int32_t>(PlayQueue.songs.size()) - 2) AskForMore();
}

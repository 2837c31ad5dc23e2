#include "player/personal_fm.h"

#include <algorithm>

#include "base/app_messages.h"
#include "player/mailbox.h"
#include "player/player_events.h"
#include "player/player_record.h"
#include "player/my_music.h"
#include "player/play_queue.h"
#include "player/queue_record.h"
#include "player/song_opener.h"
#include "service/endpoints.h"
#include "service/request.h"
#include "service/search.h"

namespace {

struct FmRequest {
  bool started = false;
  WPARAM ticket = 0;
  bool inFlight = false;
  bool advanceWhenIn = false;  // 下一首 found no song left: play the first that comes
  int emptyReplies = 0;        // replies in a row that brought no new song
  bool waiting = false;        // the retry timer is armed: no request until it fires
};
FmRequest Fm;

constexpr UINT FirstRetryMs = 2000, LongestRetryMs = 60000;

// A service with nothing new would otherwise be asked again at once, forever.
UINT RetryDelayMs(int emptyReplies) {
  UINT delay = FirstRetryMs;
  for (int k = 1; k < emptyReplies && delay < LongestRetryMs; ++k) delay *= 2;
  return std::min(delay, LongestRetryMs);
}

void AskForMore() {
  if (Fm.inFlight || !Fm.started || Fm.waiting) return;
  Fm.inFlight = true;
  Fm.ticket += 1;
  StartApiGet(PlayerMailbox(), WM_FM_REPLY, Fm.ticket, PersonalFmPath);
}

bool Queued(int64_t id) {
  return std::any_of(QueueRecord.songs.begin(), QueueRecord.songs.end(),
                     [&](const Song& s) { return s.id == id; });
}

void StartQueued(int32_t index) {
  QueueRecord.current = index;
  StartSong(QueueRecord.songs[index], 0);
}

}  // namespace

bool FmPlaying() { return QueueRecord.fm && CurrentQueuedSong() != nullptr; }

void StartFm() {
  Fm.started = true;
  if (FmPlaying()) return;
  Fm.advanceWhenIn = true;
  Fm.inFlight = false;  // a reply for an earlier FM is dropped by its ticket
  Fm.waiting = false;   // the user asked: at once, though the delay keeps growing
  KillTimer(PlayerMailbox(), FmRetryTimer);
  AskForMore();
}

// Songs already queued or disliked are left out. The first songs of a new FM
// become the queue; later ones join the end of FM's queue.
void ApplyFmReply(WPARAM ticket, LPARAM reply) {
  std::unique_ptr<HttpReply> owned = TakeReply(reply);
  if (ticket != Fm.ticket || !Fm.inFlight) return;
  Fm.inFlight = false;
  const bool fresh = !FmPlaying();
  if (fresh) QueueRecord = PlayQueueState{{}, -1, true};
  const int32_t firstNew = static_cast<int32_t>(QueueRecord.songs.size());
  for (const Song& song : ReadFmSongs(owned->text)) {
    if (song.id != 0 && !Queued(song.id) && !SongDisliked(song)) QueueRecord.songs.push_back(song);
  }
  const bool gotSome = static_cast<int32_t>(QueueRecord.songs.size()) > firstNew;
  if (gotSome) {
    Fm.emptyReplies = 0;
  } else {
    Fm.emptyReplies += 1;
    Fm.waiting = true;
    SetTimer(PlayerMailbox(), FmRetryTimer, RetryDelayMs(Fm.emptyReplies), nullptr);
  }
  // The last song ran out while these were on their way: FM goes on with them.
  const bool ranOut = PlayerRecord.stopped && QueueRecord.current == firstNew - 1;
  if ((Fm.advanceWhenIn || ranOut) && gotSome) {
    Fm.advanceWhenIn = false;
    StartQueued(firstNew);
  }
  KeepFmFed();
  AnnouncePlayer(EventQueue);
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
  if (const Song* song = CurrentQueuedSong(); song && QueueRecord.fm) DislikeSong(*song);
  FmNext();
}

void RetryFm() {
  KillTimer(PlayerMailbox(), FmRetryTimer);
  if (!Fm.waiting) return;
  Fm.waiting = false;
  if (!QueueRecord.fm) return;  // a queue made elsewhere left FM meanwhile
  if (Fm.advanceWhenIn) AskForMore();
  KeepFmFed();
}

bool FmOutOfSongs() {
  if (!Fm.started || Fm.emptyReplies == 0 || !QueueRecord.fm) return false;
  return QueueRecord.current >= static_cast<int32_t>(QueueRecord.songs.size()) - 1;
}

void KeepFmFed() {
  if (!QueueRecord.fm) return;
  if (QueueRecord.current >= static_cast<int32_t>(QueueRecord.songs.size()) - 2) AskForMore();
}

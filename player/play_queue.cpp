#include "player/play_queue.h"

#include <algorithm>
#include <utility>

#include "player/engine.h"
#include "player/mailbox.h"
#include "player/player_events.h"
#include "player/player_record.h"
#include "player/queue_record.h"
#include "player/song_opener.h"
#include "service/search.h"

PlayQueueState QueueRecord;
const PlayQueueState& PlayQueue = QueueRecord;

namespace {

// The mode and the shuffle's order; the queue's size and current song are
// taken from QueueRecord at each decision.
QueueRules Rules;
int FailuresInRow = 0;

bool InQueue(int32_t index) { return index >= 0 && index < static_cast<int32_t>(QueueRecord.songs.size()); }

// Exactly what a double click on the song's row does; `tracedRow` as StartSong takes it.
void PlayQueued(int32_t index, int tracedRow = 0) {
  KillTimer(PlayerMailbox(), SkipFailedTimer);
  QueueRecord.current = index;
  QueueRecord.currentRemoved = false;
  StartSong(QueueRecord.songs[index], tracedRow);
}

QueueRules& SyncedRules() {
  Rules.count = static_cast<int32_t>(QueueRecord.songs.size());
  Rules.current = QueueRecord.current;
  return Rules;
}

// The playing song left the queue: `current` already names the one after it.
int32_t SongAfterRemoved(PlayEvent event) {
  const int32_t count = static_cast<int32_t>(QueueRecord.songs.size());
  if (count == 0) return NoSong;
  if (event == PlayEvent::PreviousPressed) return QueueRecord.current > 0 ? QueueRecord.current - 1 : NoSong;
  if (QueueRecord.current < count) return QueueRecord.current;
  return Rules.mode == PlayMode::InOrder ? NoSong : 0;
}

// The one place that decides which song follows: the end of a song, next and
// previous all ask it. NoSong: none follows.
// While FM plays its songs go in order whatever the mode, which waits for FM to end.
int32_t ChooseNextSongWith(QueueRules& rules, PlayEvent event) {
  if (QueueRecord.alone) return NoSong;
  if (QueueRecord.currentRemoved) return SongAfterRemoved(event);
  if (!QueueRecord.fm) return NextSongIndex(rules, event);
  QueueRules inOrder = rules;
  inOrder.mode = PlayMode::InOrder;
  return NextSongIndex(inOrder, event);
}

int32_t ChooseNextSong(PlayEvent event) { return ChooseNextSongWith(SyncedRules(), event); }

// A cleared queue leaves the song playing; 单曲循环 repeats it still.
bool RepeatsWithoutQueue() {
  return QueueRecord.songs.empty() && !QueueRecord.fm && Rules.mode == PlayMode::SingleLoop &&
         PlayerRecord.songId != 0;
}

}  // namespace

void SkipFailedSong() {
  KillTimer(PlayerMailbox(), SkipFailedTimer);
  if (SongStarting()) return;
  // A failed song is passed over in every mode, never repeated.
  const int32_t next = ChooseNextSong(PlayEvent::NextPressed);
  if (InQueue(next)) PlayQueued(next);
}

void KeepQueuedCover(int64_t songId, const std::string& coverUrl) {
  if (coverUrl.empty()) return;
  const Song* queued = CurrentQueuedSong();
  if (queued && queued->id == songId) QueueRecord.songs[QueueRecord.current].coverUrl = coverUrl;
}

// Rows without a song id cannot be played and are left out; "play all"
// (key 0 with no row) starts where the mode's order starts.
void PlayFromResults(int32_t key, int tracedRow) {
  if (key < 0 || key >= ResultCount) return;
  PlayQueueState queue;
  for (int32_t k = 0; k < ResultCount; ++k) {
    const ResultRow& row = SearchResults[k];
    if (row.songId == 0) continue;
    if (k >= key && queue.current < 0) queue.current = static_cast<int32_t>(queue.songs.size());
    queue.songs.push_back(row.song);
  }
  if (queue.current < 0) return;
  const int32_t count = static_cast<int32_t>(queue.songs.size());
  QueueRecord = std::move(queue);
  if (key == 0 && tracedRow == 0) {
    QueueRecord.current = StartQueueFromTop(Rules, count);
  } else {
    StartQueue(Rules, count, QueueRecord.current);
  }
  FailuresInRow = 0;
  PlayQueued(QueueRecord.current, tracedRow);
}

void PlayAlone(const Song& song, int64_t resumeAtMs) {
  KillTimer(PlayerMailbox(), SkipFailedTimer);
  QueueRecord = PlayQueueState{};
  QueueRecord.songs.push_back(song);
  QueueRecord.current = 0;
  QueueRecord.alone = true;
  FailuresInRow = 0;
  AnnouncePlayer(EventQueue);
  StartSongAt(song, resumeAtMs);
}

bool HasNextSong() { return !QueueRecord.alone && CanGoNext(SyncedRules()); }
bool HasPreviousSong() { return !QueueRecord.alone && CanGoPrevious(SyncedRules()); }

const Song* CurrentQueuedSong() {
  if (QueueRecord.currentRemoved) return nullptr;
  return InQueue(QueueRecord.current) ? &QueueRecord.songs[QueueRecord.current] : nullptr;
}

// In shuffle a jump keeps the order the panel shows and goes on from the song chosen.
static bool JumpInShuffle(int32_t index) {
  ShuffleState& s = Rules.shuffle;
  if (CurrentPlayMode() != PlayMode::Shuffle || s.order.size() != QueueRecord.songs.size()) return false;
  const auto at = std::find(s.order.begin(), s.order.end(), index);
  if (at == s.order.end()) return false;
  s.orderAt = static_cast<int32_t>(at - s.order.begin());
  s.played.resize(std::max(0, s.playedAt + 1));
  s.played.push_back(index);
  s.playedAt = static_cast<int32_t>(s.played.size()) - 1;
  return true;
}

void JumpToQueued(int32_t index) {
  if (!InQueue(index)) return;
  if (!QueueRecord.fm && !JumpInShuffle(index))
    StartQueue(Rules, static_cast<int32_t>(QueueRecord.songs.size()), index);
  FailuresInRow = 0;
  PlayQueued(index);
}

std::vector<int32_t> QueuePlayOrder() {
  const int32_t count = static_cast<int32_t>(QueueRecord.songs.size());
  if (CurrentPlayMode() == PlayMode::Shuffle && static_cast<int32_t>(Rules.shuffle.order.size()) == count) {
    return Rules.shuffle.order;
  }
  std::vector<int32_t> order(count);
  for (int32_t k = 0; k < count; ++k) order[k] = k;
  return order;
}

void QueueEdited() {
  CancelNextSong();
  const int32_t count = static_cast<int32_t>(QueueRecord.songs.size());
  if (!QueueRecord.fm && Rules.mode == PlayMode::Shuffle && !QueueRecord.currentRemoved &&
      InQueue(QueueRecord.current)) {
    StartQueue(Rules, count, QueueRecord.current);
  }
  AnnouncePlayer(EventQueue);
}

void PlayNextSong() {
  const int32_t next = ChooseNextSong(PlayEvent::NextPressed);
  if (InQueue(next)) PlayQueued(next);
}

void PlayPreviousSong() {
  if (!CurrentQueuedSong() || QueueRecord.fm) return;
  PlayerQueryPosition();
  if (PlayerRecord.positionMs > RestartAfterMs) {
    SeekSong(0);
  } else if (const int32_t previous = ChooseNextSong(PlayEvent::PreviousPressed); InQueue(previous)) {
    PlayQueued(previous);
  }
}

bool PeekSongAfterEnd(int32_t& index, Song& song) {
  if (RepeatsWithoutQueue()) {
    index = NoSong;
    song = PlayerRecord.song;
    return true;
  }
  QueueRules copy = SyncedRules();
  index = ChooseNextSongWith(copy, PlayEvent::SongEnded);
  if (!InQueue(index)) return false;
  song = QueueRecord.songs[index];
  return true;
}

void AdvanceToPreparedSong(int32_t index) {
  if (!InQueue(index)) return;
  ChooseNextSong(PlayEvent::SongEnded);
  KillTimer(PlayerMailbox(), SkipFailedTimer);
  QueueRecord.current = index;
  QueueRecord.currentRemoved = false;
  FailuresInRow = 0;
}

void OnSongEnded() {
  if (RepeatsWithoutQueue()) {
    StartSong(PlayerRecord.song, 0);
    return;
  }
  const int32_t next = ChooseNextSong(PlayEvent::SongEnded);
  if (InQueue(next)) {
    PlayQueued(next);
  } else {
    PlayerStop();
  }
}

PlayMode CurrentPlayMode() { return QueueRecord.fm ? PlayMode::InOrder : Rules.mode; }

void SetPlayMode(PlayMode mode) {
  if (QueueRecord.fm) return;
  CancelNextSong();
  ChangeMode(SyncedRules(), mode);
  AnnouncePlayer(EventMode);
}

void RestoreQueue(std::vector<Song> songs, int32_t current) {
  QueueRecord.songs = std::move(songs);
  QueueRecord.current = InQueue(current) ? current : (QueueRecord.songs.empty() ? -1 : 0);
  QueueRecord.alone = QueueRecord.songs.size() == 1 && QueueRecord.songs[0].service == PodcastService;
  StartQueue(Rules, static_cast<int32_t>(QueueRecord.songs.size()), QueueRecord.current);
}

void OnSongOpened() { FailuresInRow = 0; }

void OnSongFailed() {
  if (!CurrentQueuedSong() || ++FailuresInRow >= MaxFailuresInRow) return;
  SetTimer(PlayerMailbox(), SkipFailedTimer, SkipFailedDelayMs, nullptr);
}

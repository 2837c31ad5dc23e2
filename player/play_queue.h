// The play queue: the songs of the search a row was double-clicked in, in
// their order, and the one playing. What follows a song, and what previous
// and next reach, is the play mode's (player/play_modes.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "player/play_modes.h"
#include "player/queue_state.h"
#include "service/song.h"

extern const PlayQueueState& PlayQueue;

// A previous-button click this far into a song starts it over.
constexpr int64_t RestartAfterMs = 3000;

// The listed songs become the queue and the one under `key` (or the first
// playable one after it) starts. `tracedRow` is the 1-based row a double click
// came from, traced once the song plays; 0 for none. Key 0 without a row is
// "play all": in shuffle it starts at the first song of a new order.
void PlayFromResults(int32_t key, int tracedRow = 0);
void PlayNextSong();
void PlayPreviousSong();
// The end-of-stream notification of the current song.
void OnSongEnded();
// What the end of the current song will start, without moving the queue: the
// queue index (NoSong for the repeated song of a cleared queue) and the song;
// false when nothing follows.
bool PeekSongAfterEnd(int32_t& index, Song& song);
// The prepared song `index` was heard right after the current one: the queue
// moves on to it as at the end of a song (the shuffle's history included).
void AdvanceToPreparedSong(int32_t index);
// How the current song's start ended. After a failed one the queue moves on
// a second later, unless that was the third failure in a row.
void OnSongOpened();
void OnSongFailed();
constexpr unsigned SkipFailedTimer = 164;  // on the player's mailbox
constexpr unsigned SkipFailedDelayMs = 1000;
constexpr int MaxFailuresInRow = 3;
void SkipFailedSong();  // the timer's end
// The cover address the song's detail gave, kept with the queued song.
void KeepQueuedCover(int64_t songId, const std::string& coverUrl);
bool HasNextSong();
bool HasPreviousSong();
const Song* CurrentQueuedSong();
// The queue's song `index` plays now, as a double click on its row in the queue panel.
void JumpToQueued(int32_t index);
// The queue's indices in the order they play: the shuffle's order in shuffle,
// else the queue's own.
std::vector<int32_t> QueuePlayOrder();
// The queue was edited in place: the play modes' order follows it.
void QueueEdited();

PlayMode CurrentPlayMode();
// The mode button and the media controls; the current song plays on.
void SetPlayMode(PlayMode mode);
// One song alone is the queue and starts from `resumeAtMs` (a podcast
// episode): nothing follows it, whatever the mode.
void PlayAlone(const Song& song, int64_t resumeAtMs);

// A queue brought back as it was left: nothing starts.
void RestoreQueue(std::vector<Song> songs, int32_t current);

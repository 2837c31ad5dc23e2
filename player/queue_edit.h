// The queue from lists other than the search results: a page's songs as the
// queue, and one song put right after the current one.
#pragma once
#include <cstdint>
#include <vector>
#include "service/song.h"

// The songs become the queue and the one at `index` (or the first playable after it) starts.
void PlaySongList(const std::vector<Song>& songs, int32_t index);
// The song plays where it is queued, or from the queue's end: the queue is kept
// (a double click while playback.doubleClickReplaces is off). FM's queue is replaced.
void PlayAppended(const Song& song);
// 下一首播放: the song plays after the current one (moved there if queued already).
void QueueAfterCurrent(const Song& song);

// The queue panel's edits. Removing the playing song lets it play on to its
// end and the song after it follows; clearing stops nothing, and nothing follows.
void RemoveQueued(int32_t index);
void MoveQueued(int32_t from, int32_t to);
void ClearQueue();
// The "+" of "播放全部": the songs not yet queued go to the queue's end and
// nothing that plays is interrupted. The FM's queue takes none. How many were added.
int32_t AppendToQueue(const std::vector<Song>& songs);

// The one way a song opens, whether it plays now, is prepared to follow the
// current one, or is brought back from the last session: a downloaded file
// with the store's texts and the cover it carries, else the detail request
// and the cover; the lyrics beside it; then the sound device's open. Requests
// run on work items and the device opens with MCI's notify, all answering to
// the player's mailbox, so the window stays live; a newer open supersedes one
// in flight. The record the player bar shows changes once the song is heard
// (now: when open; next: when the device joins it; restored: at once, paused).
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"
#include "service/song.h"

// Ahead of the end by this much, the next song is prepared.
constexpr int64_t PrepareNextAheadMs = 5000;

// Now: plays once open unless play/pause says otherwise meanwhile. `row` is
// the 1-based row that asked (traced "row:id" once the song plays), 0 for none.
void StartSong(const Song& song, int row);
bool SongStarting();

// A song with an address of its own (a podcast episode): no detail or lyrics
// is asked; the picture is its cover. `file`, when set, is a downloaded copy.
struct DirectSong {
  std::string address;
  std::string file;
  std::string pictureUrl;
  int64_t resumeAtMs = -1;  // where it starts when opened to play; -1 keeps the caller's
};
// Asked by every open; false for a song of the music service.
using DirectSongLookup = bool (*)(const Song& song, DirectSong& direct);
void SetDirectSongLookup(DirectSongLookup lookup);
// Now, playing from `resumeAtMs` once open.
void StartSongAt(const Song& song, int64_t resumeAtMs);

// Restored: shown paused at `positionMs`, nothing opened; `CheckRestoredSong`
// (after the first frame) asks for its cover or learns it is gone.
void ShowRestoredSong(const Song& song, int64_t positionMs, int64_t lengthMs);
void CheckRestoredSong();
// The restored song is still the one shown and nobody has pressed play yet.
bool RestoredSongWaiting();
// Play on the restored song: it opens and plays from where it was left. False
// when the service said it is gone: the caller moves the queue on.
bool OpenRestoredSong();

// Next: prepared a few seconds before the current song ends, opened to follow
// it in the same pipeline ("next_mp3" after "now_mp3"), so that its first
// sample follows the last of the ending song. `index` is its place in the queue.
bool NextSongWanted();
// Within PrepareNextAheadMs of the end (a length not known yet is asked again).
bool NearTheEnd();
void PrepareNextSong(const Song& song, int32_t index);
// The current song ended while the prepared one had not yet given its first
// sound: its stream stalls. It fails there as a song that cannot be opened
// (the bar shows it, not playing); its place in the queue is returned.
bool NextSongStalled();
int32_t FailStalledNext();
// Gives the preparation up: a new start, a seek, a queue edit, a mode change.
void CancelNextSong();
// Plays from `toMs`; the preparation is given up and made again if the seek
// lands near the end. A song still starting has no position to seek to.
void SeekSong(int64_t toMs);

// What a message of the opener ended in, for the queue above it.
enum class OpenEnd { NotMine, Busy, Opened, Failed, NextHeard };
struct OpenOutcome {
  OpenEnd end = OpenEnd::NotMine;
  int32_t nextIndex = -1;  // NextHeard: the prepared song's place in the queue
};
// A reply, cover or notify of the opener; NotMine for anything else (the end
// of a song's play).
OpenOutcome HandleOpenerMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// A song that could not be played is told for this long (timer on the player's mailbox).
constexpr unsigned FailureNoticeTimer = 167;
constexpr UINT FailureNoticeMs = 4000;
void EndFailureNotice();

// A trace line of the song start on standard output.
void TraceSongLine(const std::string& line);

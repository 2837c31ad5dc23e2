// What the player is doing, as every window and service reads it: the song
// it holds, its texts and cover for the player bar, where it is and whether
// it plays. Outside player/ it is read only; the player's commands change it
// and its events announce the change.
#pragma once
#include <cstdint>
#include <string>
#include "player/cover_image.h"
#include "service/song.h"

// Why a song could not be played, as far as the opener can tell.
enum class FailReason : int32_t {
  None,
  Missing,      // the service (or the folder) no longer has it
  Unreachable,  // the service did not answer, or the stream gave nothing
  Unsupported,  // it came but the sound device cannot play it
};

struct PlayerState {
  int64_t songId = 0;       // 0 before the first song
  Song song;                // the song's record as the queue, the store and the media controls know it
  std::string title;        // ANSI; the now-playing panel shows only while non-empty
  std::string artist;       // ANSI, first artist
  PixelImage cover;         // the cover scaled to the now-playing square; empty when there is none
  std::string totalText;    // FormatClock(lengthMs); empty until the first length query
  std::string elapsedText;  // FormatClock(positionMs)
  int64_t lengthMs = 0;
  int64_t positionMs = 0;
  int32_t playing = 0;  // 1 while the stream is regarded as playing and the progress timer runs
  int32_t stopped = 0;  // 1 after the queue ran out or a stop: the next play starts the song over
  // 1 while a start is in flight: no device is this song's yet, and `playing`
  // says whether the song will play or stay paused once it is open.
  int32_t starting = 0;
  int32_t unplayable = 0;  // 1 when the song's stream could not be opened: play does nothing
  std::string coverUrl;    // the cover's address, as the detail reply gave it
  // While the notice of a song that could not be played lasts (EventSongFailed
  // tells its start and its end): why, and which song.
  FailReason failure = FailReason::None;
  int64_t failedSongId = 0;
};

extern const PlayerState& Player;

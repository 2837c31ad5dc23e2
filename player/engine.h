// The playback engine: the one stream under the MCI alias "now_mp3", the
// player state the player bar draws, and the one-second progress timer that
// lives on the control strip (window table id 9, ControlStripId).
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32_types.h"
#include "player/cover_image.h"

struct PlayerState {
  int64_t songId = 0;       // 0 before the first song
  std::string title;        // ANSI; the now-playing panel shows only while non-empty
  std::string artist;       // ANSI, first artist
  PixelImage cover;         // the cover scaled to the now-playing square; empty when there is none
  std::string totalText;    // FormatClock(lengthMs); empty until the first length query
  std::string elapsedText;  // FormatClock(positionMs)
  int64_t lengthMs = 0;
  int64_t positionMs = 0;
  int32_t playing = 0;  // 1 while the stream is regarded as playing and timer 163 runs
  int32_t stopped = 0;  // 1 after the queue ran out or a stop: the next play starts the song over
  // 1 while a start is in flight: no device is this song's yet, and `playing`
  // says whether the song will play or stay paused once it is open.
  int32_t starting = 0;
  int32_t unplayable = 0;  // 1 when the song's stream could not be opened: play does nothing
  std::string coverUrl;    // the cover's address, as the detail reply gave it
};

extern PlayerState Player;
extern int32_t VolumeLevel;  // last known volume of the stream, 0 to 1000

constexpr char PlayerAlias[] = "now_mp3";
constexpr unsigned ProgressTimer = 163;
constexpr unsigned ProgressTimerPeriodMs = 1000;

void PlayerPlay();
void PlayerPause();
void PlayerPlayFrom(int64_t fromMs);
void PlayerSeek(int64_t toMs);  // play from there; the strip shows the new position at once
void PlayerStop();              // paused where it is; the times stay
void PlayerTogglePause();       // the play/pause button: pause if playing, else play
// MM_MCINOTIFY of a play: true when the current song's stream has ended or
// failed, wherever it was.
bool IsEndOfSong(WPARAM why, LPARAM device);
void PlayerTick();  // handler of timer 163 on the control strip
void PlayerQueryPosition();
void PlayerQueryLength();
int32_t PlayerGetVolume();
void PlayerSetVolume(int32_t level);

// A reply of the device read as a decimal integer: leading blanks, an optional
// sign, the digits; anything after them is ignored and no digits read as 0.
int64_t ReadReplyNumber(const char* reply);

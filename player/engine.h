// The sound device's side of the player: the one stream under the MCI alias
// "now_mp3", and the one-second progress timer on the player's mailbox. The
// bottom of the player: it starts no song and knows no queue.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32_types.h"
#include "player/player_state.h"

constexpr char PlayerAlias[] = "now_mp3";
constexpr unsigned ProgressTimer = 163;
constexpr unsigned ProgressTimerPeriodMs = 1000;

// "play now_mp3 notify" from where it is, and the progress timer.
void DevicePlay();
void PlayerPause();
void PlayerPlayFrom(int64_t fromMs);
void PlayerStop();  // paused where it is; the times stay; the next play starts over
// While a song starts, play and pause only choose how the start ends.
void ChooseHowTheStartEnds(int32_t playing);
void StopProgressTimer();
// MM_MCINOTIFY of a play: true when the current song's stream has ended or
// failed, wherever it was.
bool IsEndOfSong(WPARAM why, LPARAM device);
void PlayerQueryPosition();
void PlayerQueryLength();
void SendDeviceCommand(const std::string& command);

// A reply of the device read as a decimal integer: leading blanks, an optional
// sign, the digits; anything after them is ignored and no digits read as 0.
int64_t ReadReplyNumber(const char* reply);

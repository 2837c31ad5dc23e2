#include "player/engine.h"

#include <cctype>
#include <string>

#include "base/window_table.h"
#include "player/my_music.h"
#include "player/next_song.h"
#include "player/player_events.h"
#include "player/resume_point.h"
#include "platform/win32.h"
#include "service/search.h"

PlayerState Player;
int32_t VolumeLevel = 0;

namespace {

constexpr UINT QueryReplySize = 100;

void SendCommand(const std::string& command) { mciSendStringA(command.c_str(), nullptr, 0, nullptr); }

int64_t SendQuery(const std::string& command) {
  char reply[QueryReplySize] = {};
  mciSendStringA(command.c_str(), reply, QueryReplySize, nullptr);
  reply[QueryReplySize - 1] = '\0';
  return ReadReplyNumber(reply);
}

HWND ControlStrip() { return LookupWindow(ControlStripId); }

// Playing asks to be told of the end of the stream: MM_MCINOTIFY to the strip.
void SendPlay(const std::string& command) {
  mciSendStringA((command + " notify").c_str(), nullptr, 0, ControlStrip());
}

void StartProgressTimer() {
  if (Player.playing != 0) return;
  Player.playing = 1;
  SetTimer(ControlStrip(), ProgressTimer, ProgressTimerPeriodMs, nullptr);
  NoteListeningResumed();
}

// While a song starts, play and pause only choose how it starts; the strip
// shows the choice at once.
void ChooseHowTheStartEnds(int32_t playing) {
  Player.playing = playing;
  InvalidateRect(ControlStrip(), nullptr, TRUE);
}

}  // namespace

int64_t ReadReplyNumber(const char* reply) {
  const char* p = reply;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + static_cast<uint64_t>(*p++ - '0');
  }
  const int64_t magnitude = static_cast<int64_t>(value);
  return negative ? -magnitude : magnitude;
}

void PlayerPlay() {
  if (Player.starting) return ChooseHowTheStartEnds(1);
  if (Player.unplayable) return;
  if (StartRestoredSong()) return;
  if (Player.stopped) {
    PlayerPlayFrom(0);
    return;
  }
  SendPlay(std::string("play ") + PlayerAlias);
  StartProgressTimer();
  NotifyPlayerChanged();
}

void PlayerPause() {
  if (Player.starting) return ChooseHowTheStartEnds(0);
  SendCommand(std::string("Pause ") + PlayerAlias);
  Player.playing = 0;
  KillTimer(ControlStrip(), ProgressTimer);
  NotifyPlayerChanged();
}

void PlayerPlayFrom(int64_t fromMs) {
  if (Player.starting) return ChooseHowTheStartEnds(1);
  if (Player.unplayable) return;
  Player.stopped = 0;
  SendPlay(std::string("play ") + PlayerAlias + " from " + std::to_string(fromMs) + " to " +
           std::to_string(Player.lengthMs));
  StartProgressTimer();
  NotifyPlayerChanged(true);
}

// A song still starting has no position to seek to.
void PlayerSeek(int64_t toMs) {
  if (Player.starting) return;
  CancelNextSong();  // prepared again if the seek lands near the end
  PlayerPlayFrom(toMs);
  PlayerQueryPosition();
  InvalidateRect(ControlStrip(), nullptr, TRUE);
}

void PlayerStop() {
  if (Player.starting) return ChooseHowTheStartEnds(0);
  PlayerPause();
  Player.stopped = 1;
  PlayerQueryPosition();
  InvalidateRect(ControlStrip(), nullptr, TRUE);
  NotifyPlayerChanged();
}

void PlayerTogglePause() {
  if (Player.playing == 1) {
    PlayerPause();
  } else {
    PlayerPlay();
  }
  InvalidateRect(ControlStrip(), nullptr, TRUE);
}

// The end arrives as a notification that may have been on its way while the
// user started another song (another device) or seeked back (the stream then
// plays again). A stream that broke or ended short ends the song too.
bool IsEndOfSong(WPARAM why, LPARAM device) {
  if (why != MCI_NOTIFY_SUCCESSFUL && why != MCI_NOTIFY_FAILURE) return false;
  if (Player.starting || Player.playing != 1) return false;
  if (static_cast<MCIDEVICEID>(device) != mciGetDeviceIDA(PlayerAlias)) return false;
  char mode[QueryReplySize] = {};
  mciSendStringA((std::string("status ") + PlayerAlias + " mode").c_str(), mode, QueryReplySize, nullptr);
  return std::string(mode) != "playing";
}

void PlayerTick() {
  if (Player.playing == 0 || Player.starting) KillTimer(ControlStrip(), ProgressTimer);
  if (Player.starting) return;
  if (Player.playing == 1) NoteListeningTick();
  PlayerQueryPosition();
  KeepNextSongPrepared();
  InvalidateRect(ControlStrip(), nullptr, TRUE);
  NotifyPlayerChanged();
}

// A song still starting stays where the start put it: the device is not its own yet.
void PlayerQueryPosition() {
  if (Player.starting) return;
  Player.positionMs = SendQuery(std::string("status ") + PlayerAlias + " position");
  Player.elapsedText = FormatClock(Player.positionMs);
}

void PlayerQueryLength() {
  Player.lengthMs = SendQuery(std::string("status ") + PlayerAlias + " length");
  Player.totalText = FormatClock(Player.lengthMs);
}

int32_t PlayerGetVolume() {
  return static_cast<int32_t>(SendQuery(std::string("status ") + PlayerAlias + " volume"));
}

void PlayerSetVolume(int32_t level) {
  SendCommand(std::string("setaudio ") + PlayerAlias + " volume to " + std::to_string(level));
  NotifyPlayerChanged();
}

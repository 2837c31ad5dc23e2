#include "player/engine.h"

#include <cctype>
#include <string>

#include "platform/win32.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_events.h"
#include "player/player_record.h"
#include "service/search.h"

namespace {

constexpr UINT QueryReplySize = 100;

int64_t SendQuery(const std::string& command) {
  char reply[QueryReplySize] = {};
  mciSendStringA(command.c_str(), reply, QueryReplySize, nullptr);
  reply[QueryReplySize - 1] = '\0';
  return ReadReplyNumber(reply);
}

// Playing asks to be told of the end of the stream: MM_MCINOTIFY to the mailbox.
void SendPlay(const std::string& command) {
  mciSendStringA((command + " notify").c_str(), nullptr, 0, PlayerMailbox());
}

void StartProgressTimer() {
  if (PlayerRecord.playing != 0) return;
  PlayerRecord.playing = 1;
  SetTimer(PlayerMailbox(), ProgressTimer, ProgressTimerPeriodMs, nullptr);
  NoteListeningResumed();
}

}  // namespace

void SendDeviceCommand(const std::string& command) { mciSendStringA(command.c_str(), nullptr, 0, nullptr); }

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

void ChooseHowTheStartEnds(int32_t playing) {
  PlayerRecord.playing = playing;
  AnnouncePlayer(EventStartChoice);
}

void DevicePlay() {
  SendPlay(std::string("play ") + PlayerAlias);
  StartProgressTimer();
  AnnouncePlayer(EventPlayState);
}

void PlayerPause() {
  if (PlayerRecord.starting) return ChooseHowTheStartEnds(0);
  SendDeviceCommand(std::string("Pause ") + PlayerAlias);
  PlayerRecord.playing = 0;
  StopProgressTimer();
  AnnouncePlayer(EventPlayState);
}

void PlayerPlayFrom(int64_t fromMs) {
  if (PlayerRecord.starting) return ChooseHowTheStartEnds(1);
  if (PlayerRecord.unplayable) return;
  PlayerRecord.stopped = 0;
  NoteListeningSeeked();
  // A stream whose length is not known yet (an episode served without one) plays on to its end.
  const std::string to = PlayerRecord.lengthMs > 0 ? " to " + std::to_string(PlayerRecord.lengthMs) : "";
  SendPlay(std::string("play ") + PlayerAlias + " from " + std::to_string(fromMs) + to);
  StartProgressTimer();
  AnnouncePlayer(EventPlayState | EventSeeked);
}

void PlayerStop() {
  if (PlayerRecord.starting) return ChooseHowTheStartEnds(0);
  PlayerPause();
  PlayerRecord.stopped = 1;
  PlayerQueryPosition();
  AnnouncePlayer(EventPlayState | EventPosition);
}

void StopProgressTimer() { KillTimer(PlayerMailbox(), ProgressTimer); }

// The end arrives as a notification that may have been on its way while the
// user started another song (another device) or seeked back (the stream then
// plays again). A stream that broke or ended short ends the song too.
bool IsEndOfSong(WPARAM why, LPARAM device) {
  if (why != MCI_NOTIFY_SUCCESSFUL && why != MCI_NOTIFY_FAILURE) return false;
  if (PlayerRecord.starting || PlayerRecord.playing != 1) return false;
  if (static_cast<MCIDEVICEID>(device) != mciGetDeviceIDA(PlayerAlias)) return false;
  char mode[QueryReplySize] = {};
  mciSendStringA((std::string("status ") + PlayerAlias + " mode").c_str(), mode, QueryReplySize, nullptr);
  return std::string(mode) != "playing";
}

// A song still starting stays where the start put it: the device is not its own yet.
void PlayerQueryPosition() {
  if (PlayerRecord.starting) return;
  PlayerRecord.positionMs = SendQuery(std::string("status ") + PlayerAlias + " position");
  PlayerRecord.elapsedText = FormatClock(PlayerRecord.positionMs);
}

void PlayerQueryLength() {
  PlayerRecord.lengthMs = SendQuery(std::string("status ") + PlayerAlias + " length");
  PlayerRecord.totalText = FormatClock(PlayerRecord.lengthMs);
}

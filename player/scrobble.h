// Listens for ListenBrainz (or a server speaking its API): each is written to
// the user's store before it is sent and leaves it only after the server's 200.
// The store drains oldest first, in batches, on work items; replies come back
// to the player's mailbox. GUI thread only. What the settings page's 听歌记录
// section shows and asks is here.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"
#include "service/song.h"

// The mailbox's timers: the next drain after a wait, a store write retried.
constexpr unsigned ListensRetryTimer = 168;
constexpr unsigned ListensStoreTimer = 169;
// The first wait after a failure; it doubles up to the longest.
constexpr DWORD ListensFirstBackoffMs = 5000;
constexpr DWORD ListensLongestBackoffMs = 3600000;
// Listens in one import (the server takes up to 1000).
constexpr int ListensPerBatch = 100;
// The secret store's name of the token.
constexpr const char* ListenTokenSecret = "listenbrainz.token";

// What the page's status line shows. Texts ANSI.
struct ListenStatus {
  bool on = false;
  int64_t submitted = 0;
  int64_t unsent = 0;
  int64_t rejected = 0;
  bool tokenRefused = false;  // the server said 401: nothing is sent until a new token
  bool waiting = false;       // a failure's back-off or the server's rate limit runs
  std::string lastError;      // "" when the last request went through
};
ListenStatus ReadListenStatus();
// "已提交 N 首，待提交 M 首" (ANSI), with "，已拒绝 K 首" when some were set aside.
std::string ListenStatusLine(const ListenStatus& status);
// "令牌无效": what the status line says once when the server refused the token.
extern const char ListenTokenRefusedText[];
// "未设置令牌": neither the environment nor the secret store holds one.
extern const char NoTokenText[];

// The answer of "验证". Texts ANSI.
struct ListenTokenCheck {
  bool asked = false;
  bool answered = false;  // the reply came
  bool reached = false;   // the server answered
  bool valid = false;
  std::string userName;
  std::string message;
};
const ListenTokenCheck& LastListenTokenCheck();

// The server's root: SONABRI_LISTENBRAINZ_URL, else the setting, else ListenBrainz's own.
std::string ListenServerUrl();
// Whether listens are kept and sent (listenbrainz.on; on by default when the environment gives a token).
bool ListensOn();

// At the player's start (its store open): the drain begins.
void StartListens();
// This play is heard now: playing_now, never kept.
void ListenPlayingNow(const Song& song);
// A listen: kept in the store, then sent.
void RecordListen(const Song& song, int64_t listenedAt);
// "验证": GET /1/validate-token with `token`, or the token in use when empty. EventListenToken tells.
void CheckListenToken(const std::string& token);
// A new token kept in the secret store (a work item); sending resumes after a refusal.
void SetListenToken(const std::string& token);
// The server or the switch changed: refusals and waits are forgotten and the drain starts again.
void ListenSettingsChanged();
// The mailbox hands over the listens' replies and timers; true when it was one.
bool HandleListensMessage(UINT msg, WPARAM wParam, LPARAM lParam);

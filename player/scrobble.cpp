/*
 * Carries each listen from memory to the store, then to the server, and removes it on acceptance.
 * RecordListen queues it in `unwritten`, WriteUnwritten stores it, and Drain sends one batch at a
 * time as a Job on a pool thread. The Job comes back as a posted message to HandleListensMessage,
 * and the reply decides whether to drain on, wait, split the batch or stop. The state in `S` and
 * `Check` belongs to the GUI thread; a worker touches just its own Job.
 */
#include "player/scrobble.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/app_messages.h"
#include "player/mailbox.h"
#include "player/my_music.h"
#include "player/player_events.h"
#include "service/encoding.h"
#include "service/http.h"
#include "service/listenbrainz.h"
#include "service/local_song.h"
#include "store/secret_store.h"
#include "store/settings_file.h"
#include "store/stored_listens.h"

const char ListenTokenRefusedText[] = "令牌无效";
const char NoTokenText[] = "未设置令牌";

namespace {

constexpr DWORD ListensLongestStoreWaitMs = 60000;

enum class JobKind { Listens, PlayingNow, Check, Store };

// A work item's whole task: nothing in it is shared with the GUI thread.
struct Job {
  JobKind kind = JobKind::Listens;
  HWND mailbox = nullptr;
  UINT message = 0;
  std::string url;
  std::string token;  // the environment's, else looked up by the work item
  std::string body;
  // Store rows of the listens in `body`, so a reply settles exactly those that were sent.
  std::vector<int64_t> seqs;
  SubmitResult submit;
  TokenCheck check;
  bool noToken = false;  // none in the environment or the secret store
  bool stored = false;
};

// `inFlight`, `waiting` and `refused` each hold Drain back; whoever clears one must call Drain
// again or sending stops.
struct Sending {
  bool inFlight = false;
  bool waiting = false;
  bool refused = false;
  bool refusalTold = false;
  DWORD backoffMs = 0;
  DWORD storeWaitMs = 0;  // grows while the store refuses writes, so an idle player sleeps
  std::string lastError;
  // After a batch's 400 its listens go one at a time, to find the one the server refuses.
  std::deque<StoredListen> alone;
  // Listens the store could not take yet (another player's write): retried in order.
  std::deque<StoredListen> unwritten;
};

Sending S;
ListenTokenCheck Check;

// A variable set to empty text counts as not set.
const char* EnvironmentToken() {
  const char* token = std::getenv("SONABRI_LISTENBRAINZ_TOKEN");
  return token && *token ? token : nullptr;
}

void Announce() { AnnouncePlayer(EventListens); }

// Runs on a pool thread and owns the job from here. A token already in the job wins over the
// secret store's, and the outcome is written into the job itself.
DWORD WINAPI RunJob(LPVOID context) {
  std::unique_ptr<Job> job(static_cast<Job*>(context));
  if (job->kind == JobKind::Store) {
    job->stored = StoreSecret(ListenTokenSecret, job->token);
    job->token.clear();
  } else {
    if (job->token.empty()) {
      if (const auto kept = LookupSecret(ListenTokenSecret)) job->token = *kept;
    }
    if (job->kind == JobKind::Check) {
      job->check = job->token.empty() ? TokenCheck{false, false, "", "未设置令牌"}
                                      : ValidateListenBrainzToken(job->url, job->token);
    } else if (job->token.empty()) {
      job->submit.outcome = SubmitOutcome::BadToken;
      job->submit.error = "未设置令牌";
    } else {
      job->submit = SubmitListens(job->url, job->token, job->body);
    }
    // The reply has no use for the token, so it does not travel back with the job.
    job->token.clear();
  }
  Job* posted = job.get();
  // A posted job belongs to the mailbox, which may delete it before this line ends; release() just
  // lets go of the pointer. If posting fails, the job is freed here.
  if (PostMessageA(posted->mailbox, posted->message, 0, reinterpret_cast<LPARAM>(posted))) job.release();
  return 0;
}

void FreeJob(LPARAM job) { delete reinterpret_cast<Job*>(job); }

bool Launch(std::unique_ptr<Job> job) {
  SetMessageDataFree(job->message, FreeJob);
  job->mailbox = PlayerMailbox();
  // The mailbox must be set before this call, since the worker may run at once. On success the
  // worker owns the job; on failure it is freed on return.
  if (!QueueUserWorkItem(RunJob, job.get(), WT_EXECUTELONGFUNCTION)) return false;
  job.release();
  return true;
}

// Settings and environment are read here, on the GUI thread, so the worker gets its own copies.
std::unique_ptr<Job> NewJob(JobKind kind, UINT message) {
  auto job = std::make_unique<Job>();
  job->kind = kind;
  job->message = message;
  job->url = ListenServerUrl();
  if (const char* token = EnvironmentToken()) job->token = token;
  return job;
}

// Setting the timer again under the same id replaces the earlier wait, so one retry at most is
// pending.
void Wait(DWORD ms) {
  S.waiting = true;
  SetTimer(PlayerMailbox(), ListensRetryTimer, ms, nullptr);
}

void Drain();

// The next wait for a store that refused: doubling from the store's own period up to a minute.
DWORD NextStoreWait() {
  S.storeWaitMs =
      S.storeWaitMs == 0 ? StoreRetryPeriodMs : std::min<DWORD>(S.storeWaitMs * 2, ListensLongestStoreWaitMs);
  return S.storeWaitMs;
}

void WriteUnwritten() {
  while (!S.unwritten.empty()) {
    const StoredListen& listen = S.unwritten.front();
    int64_t dropped = 0;
    if (!AddListen(MyMusicStore, listen.listenedAt, listen.track, MaxUnsentListens, &dropped)) {
      // Stopping at the first refusal keeps the listens in order. The same timer is set again with
      // the longer period, and it runs until the list is empty.
      SetTimer(PlayerMailbox(), ListensStoreTimer, NextStoreWait(), nullptr);
      return;
    }
    if (dropped > 0) {
      std::fprintf(stderr, "sonabri: more than %lld listens unsent; the oldest %lld dropped\n",
                   static_cast<long long>(MaxUnsentListens), static_cast<long long>(dropped));
    }
    S.unwritten.pop_front();
  }
  S.storeWaitMs = 0;
  KillTimer(PlayerMailbox(), ListensStoreTimer);
}

// The next batch: the listens set apart one at a time first, else the oldest kept, within the
// server's limits. A listen too large for the server is set aside at once.
std::vector<StoredListen> NextBatch() {
  // The listen stays at the front until its reply settles it, so a wait or a failure sends the
  // same one again.
  if (!S.alone.empty()) return {S.alone.front()};
  std::vector<StoredListen> batch;
  size_t bytes = 64;
  for (StoredListen& listen : UnsentListens(MyMusicStore, ListensPerBatch)) {
    const size_t size = ListenBytes({listen.listenedAt, listen.track});
    if (size > ListenBrainzMaxListenBytes) {
      SetListenAside(MyMusicStore, listen.seq);
      // Going on past it keeps one oversized listen from blocking those behind it.
      continue;
    }
    // Ends the batch instead of looking for a smaller listen, so the oldest still go first; the
    // rest wait for the next batch.
    if (bytes + size > ListenBrainzMaxPayloadBytes) break;
    bytes += size;
    batch.push_back(std::move(listen));
  }
  return batch;
}

void Drain() {
  if (!ListensOn() || S.inFlight || S.waiting || S.refused || !MyMusicStore.db) return;
  const std::vector<StoredListen> batch = NextBatch();
  if (batch.empty()) return;
  auto job = NewJob(JobKind::Listens, WM_LISTENS_REPLY);
  std::vector<StoredListenText> texts;
  for (const StoredListen& listen : batch) {
    texts.push_back({listen.listenedAt, listen.track});
    job->seqs.push_back(listen.seq);
  }
  job->body = ListensBody(batch.size() == 1 ? "single" : "import", texts);
  // If the launch fails, `inFlight` stays false and the listens are still stored for a later
  // Drain.
  S.inFlight = Launch(std::move(job));
}

// Stops both batches and playing-now requests until the settings change or StartListens runs; the
// event is announced once per such period.
void Refused(const std::string& why) {
  S.refused = true;
  S.lastError = why;
  if (!S.refusalTold) {
    S.refusalTold = true;
    AnnouncePlayer(EventListenTokenRefused);
  }
}

// The last error as the status line says it (ANSI).
std::string ErrorText(const Job& job) {
  if (job.noToken) return NoTokenText;
  if (job.submit.outcome == SubmitOutcome::Offline) return "无法连接";
  if (job.submit.status == 401) return ListenTokenRefusedText;
  return FromUtf8(job.submit.error.c_str());
}

void Failed(const Job& job) {
  S.lastError = ErrorText(job);
  // Waits run 5 s, 10 s, 20 s and so on; the tenth is 2560 s and the eleventh is held at 3600 s.
  // An accepted batch starts the count over.
  S.backoffMs = S.backoffMs == 0 ? ListensFirstBackoffMs : std::min(S.backoffMs * 2, ListensLongestBackoffMs);
  Wait(S.backoffMs);
}

void ApplyListensReply(const Job& job) {
  S.inFlight = false;
  const SubmitResult& result = job.submit;
  switch (result.outcome) {
    case SubmitOutcome::Accepted:
      // Each 200 removes its own listens, in a transaction of their own.
      if (!RemoveSentListens(MyMusicStore, job.seqs)) {
        // The server has the listens but their rows are still stored, so the wait keeps Drain from
        // sending them again at once.
        Wait(NextStoreWait());
        break;
      }
      S.storeWaitMs = 0;
      if (!S.alone.empty()) S.alone.pop_front();
      S.backoffMs = 0;
      S.lastError.clear();
      Drain();
      break;
    case SubmitOutcome::Rejected:
      S.lastError = ErrorText(job);
      // The reply does not tell which listen was at fault, so the batch is read back from the
      // store and sent singly. If 4, 5 and 6 are rejected together, 4 may then pass, 5 be set
      // aside and 6 pass.
      if (job.seqs.size() > 1 && S.alone.empty()) {
        for (StoredListen& listen : UnsentListens(MyMusicStore, ListensPerBatch)) {
          for (const int64_t seq : job.seqs)
            if (seq == listen.seq) S.alone.push_back(listen);
        }
      } else {
        SetListenAside(MyMusicStore, job.seqs.front());
        if (!S.alone.empty()) S.alone.pop_front();
      }
      Drain();
      break;
    case SubmitOutcome::BadToken:
      Refused(ErrorText(job));
      break;
    case SubmitOutcome::RateLimited:
      S.lastError = ErrorText(job);
      // At least one second, so a reset time of zero does not cause an immediate resend.
      Wait(static_cast<DWORD>(std::max<int64_t>(result.resetInSeconds, 1) * 1000));
      break;
    default:
      Failed(job);
  }
  Announce();
}

void ApplyPlayingNowReply(const Job& job) {
  // RunJob also reports BadToken when it finds no token; the status check limits this to the
  // server's own refusal. Other failures are dropped, as a playing-now notice is not retried.
  if (job.submit.outcome == SubmitOutcome::BadToken && job.submit.status == 401) {
    Refused(ErrorText(job));
    Announce();
  }
}

void ApplyCheckReply(const Job& job) {
  Check.answered = true;
  Check.reached = job.check.reached;
  Check.valid = job.check.valid;
  Check.userName = FromUtf8(job.check.userName.c_str());
  Check.message = job.noToken          ? std::string(NoTokenText)
                  : !job.check.reached ? std::string("无法连接")
                                       : FromUtf8(job.check.message.c_str());
  AnnouncePlayer(EventListenToken);
}

std::string SourceOf(const Song& song) {
  const std::string host = song.service.empty() ? ApiBase : song.service;
  return IsLoopbackApiHost(host) ? "local service" : "web API";
}

}  // namespace

namespace {
void OnSettingChanged(const char* key, void*);
}  // namespace

std::string ListenServerUrl() {
  const std::string url = SettingText("listenbrainz.url");
  return url.empty() ? ListenBrainzDefaultUrl : url;
}

bool ListensOn() { return SettingFlag("listenbrainz.on", EnvironmentToken() != nullptr); }

ListenStatus ReadListenStatus() {
  ListenStatus status;
  const ListenTotals totals = ReadListenTotals(MyMusicStore);
  status.on = ListensOn();
  status.submitted = totals.submitted;
  // Listens still held in memory count as unsent too.
  status.unsent = totals.unsent + static_cast<int64_t>(S.unwritten.size());
  status.rejected = totals.rejected;
  status.tokenRefused = S.refused;
  status.waiting = S.waiting;
  status.lastError = S.lastError;
  return status;
}

std::string ListenStatusLine(const ListenStatus& status) {
  std::string line =
      "已提交 " + std::to_string(status.submitted) + " 首，待提交 " + std::to_string(status.unsent) + " 首";
  if (status.rejected > 0) line += "，已拒绝 " + std::to_string(status.rejected) + " 首";
  return line;
}

const ListenTokenCheck& LastListenTokenCheck() { return Check; }

namespace {

void OnSettingChanged(const char* key, void*) {
  if (std::string(key).rfind("listenbrainz.", 0) == 0) ListenSettingsChanged();
}

}  // namespace

void StartListens() {
  // A request still in flight stays so: its reply still removes what it sent, and nothing goes twice.
  const bool inFlight = S.inFlight;
  S = Sending{};
  S.inFlight = inFlight;
  // Unsubscribing first keeps a repeated start from leaving two subscriptions.
  UnsubscribeSettings(OnSettingChanged, nullptr);
  SubscribeSettings(OnSettingChanged, nullptr);
  Drain();
}

void ListenPlayingNow(const Song& song) {
  if (!ListensOn() || S.refused) return;
  const ListenTrack track{FirstArtist(song),
                          song.title,
                          song.album,
                          song.durationMs,
                          song.service.empty() ? ApiBase : song.service,
                          SourceOf(song)};
  auto job = NewJob(JobKind::PlayingNow, WM_LISTENS_REPLY);
  job->body = PlayingNowBody(TrackMetadataJson(track));
  // Does not touch `inFlight`, so it can go out beside a running batch or during a wait.
  Launch(std::move(job));
}

void RecordListen(const Song& song, int64_t listenedAt) {
  if (!ListensOn()) return;
  const ListenTrack track{FirstArtist(song),
                          song.title,
                          song.album,
                          song.durationMs,
                          song.service.empty() ? ApiBase : song.service,
                          SourceOf(song)};
  // The 0 stands in until the store gives the listen a row. It joins behind earlier unwritten
  // ones, which keeps their order.
  S.unwritten.push_back({0, listenedAt, TrackMetadataJson(track)});
  WriteUnwritten();
  Announce();
  Drain();
}

void CheckListenToken(const std::string& token) {
  Check = ListenTokenCheck{};
  Check.asked = true;
  auto job = NewJob(JobKind::Check, WM_LISTENS_TOKEN_CHECK);
  // A token given by the caller is checked in place of the environment's.
  if (!token.empty()) job->token = token;
  Launch(std::move(job));
}

void SetListenToken(const std::string& token) {
  auto job = NewJob(JobKind::Store, WM_LISTENS_TOKEN_STORED);
  job->token = token;
  Launch(std::move(job));
}

// Leaves `inFlight` and the queued listens alone: with a request still out, Drain returns at once
// and that request's reply carries on.
void ListenSettingsChanged() {
  KillTimer(PlayerMailbox(), ListensRetryTimer);
  S.waiting = false;
  S.refused = false;
  S.refusalTold = false;
  S.backoffMs = 0;
  S.lastError.clear();
  Announce();
  Drain();
}

bool HandleListensMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == ListensRetryTimer) {
    // Windows timers repeat, so this one is stopped after its first tick.
    KillTimer(PlayerMailbox(), ListensRetryTimer);
    S.waiting = false;
    Drain();
    return true;
  }
  if (msg == WM_TIMER && wParam == ListensStoreTimer) {
    // No KillTimer here: WriteUnwritten stops the timer or sets its next period.
    WriteUnwritten();
    Drain();
    return true;
  }
  if (msg != WM_LISTENS_REPLY && msg != WM_LISTENS_TOKEN_CHECK && msg != WM_LISTENS_TOKEN_STORED)
    return false;
  // Takes back the ownership RunJob gave up when it posted the job.
  std::unique_ptr<Job> job(reinterpret_cast<Job*>(lParam));
  if (job->kind == JobKind::Listens) ApplyListensReply(*job);
  if (job->kind == JobKind::PlayingNow) ApplyPlayingNowReply(*job);
  if (job->kind == JobKind::Check) ApplyCheckReply(*job);
  // A token that could not be stored leaves a refusal in force.
  if (job->kind == JobKind::Store && job->stored) ListenSettingsChanged();
  return true;
}

// Listens kept for the listening server until it took them: each is written
// before it is sent and removed only after the server's 200 for it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "store/user_store.h"

// The most listens kept unsent; the oldest beyond are dropped.
constexpr int64_t MaxUnsentListens = 50000;

struct StoredListen {
  int64_t seq = 0;         // the store's own number, rising
  int64_t listenedAt = 0;  // Unix seconds
  std::string track;       // the listen's track_metadata JSON
};

struct ListenTotals {
  int64_t unsent = 0;    // waiting to be sent, the set aside ones not counted
  int64_t rejected = 0;  // set aside: the server refused them
  int64_t submitted = 0;
};

// One transaction: the listen, and the oldest beyond `cap` removed (`dropped` says how many).
bool AddListen(UserStore& store, int64_t listenedAt, const std::string& track, int64_t cap, int64_t* dropped);
// The oldest unsent listens first, at most `limit`.
std::vector<StoredListen> UnsentListens(const UserStore& store, int limit);
// One transaction: these listens leave, and the submitted total grows by as many as left.
bool RemoveSentListens(UserStore& store, const std::vector<int64_t>& seqs);
// Kept, but never sent again.
bool SetListenAside(UserStore& store, int64_t seq);
ListenTotals ReadListenTotals(const UserStore& store);

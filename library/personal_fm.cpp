/*
 * Picks random songs for a radio-like endpoint while keeping recent picks out. The handler gathers
 * the ids of the index entries without a twin, PickSongs draws a batch from them, and the store
 * turns that batch into songs for the JSON reply. The handler owns one history, so what one client
 * is given is kept from the others too.
 */
#include "library/personal_fm.h"

#include <httplib.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <random>
#include <vector>

#include "library/replies.h"
#include "library/service.h"

namespace library {

namespace {

// The ids given lately, shared by every request of this service.
struct FmHistory {
  std::mutex lock;
  std::deque<uint64_t> given;
  std::mt19937_64 random{std::random_device{}()};
};

// Takes no lock itself: the caller must hold history.lock while it reads the queue.
bool GivenLately(const FmHistory& history, uint64_t id) {
  return std::find(history.given.begin(), history.given.end(), id) != history.given.end();
}

// Picks from the songs not given lately; a catalog smaller than the window
// lets the oldest come back rather than answer nothing.
std::vector<uint64_t> PickSongs(FmHistory& history, const std::vector<uint64_t>& all) {
  std::lock_guard<std::mutex> hold(history.lock);
  std::vector<uint64_t> fresh;
  for (uint64_t id : all) {
    if (!GivenLately(history, id)) fresh.push_back(id);
  }
  // With songs 1 to 5 and 1, 2, 3 given before, fresh starts as 4, 5; popping 1 fills the batch
  // and leaves 2, 3 in the window.
  while (fresh.size() < kFmBatch && !history.given.empty()) {
    const uint64_t oldest = history.given.front();
    history.given.pop_front();
    // An id that has left the catalog is popped and simply forgotten.
    if (std::find(all.begin(), all.end(), oldest) != all.end()) fresh.push_back(oldest);
  }
  std::shuffle(fresh.begin(), fresh.end(), history.random);
  if (fresh.size() > kFmBatch) fresh.erase(fresh.begin() + kFmBatch, fresh.end());
  for (uint64_t id : fresh) {
    history.given.push_back(id);
    if (history.given.size() > kFmAvoidLast) history.given.pop_front();
  }
  return fresh;
}

}  // namespace

void InstallFmRoute(httplib::Server& server, std::shared_ptr<const LiveCatalog> live) {
  auto history = std::make_shared<FmHistory>();
  server.Get("/personal_fm", [live, history](const httplib::Request& req, httplib::Response& res) {
    std::vector<uint64_t> all;
    for (const auto& entry : live->Index()->songs) {
      if (!entry.twin) all.push_back(entry.id);
    }
    const std::vector<uint64_t> picked = PickSongs(*history, all);
    std::vector<Song> songs = live->store().FindAll(picked);
    res.set_content(FmReply(songs, PathsFor(req)), "application/json; charset=utf-8");
  });
}

}  // namespace library

/*
 * Keeps one list of callbacks, each with the event bits it wants, and calls those whose bits
 * overlap an announcement. The function pointer is a subscriber's identity, so it holds one entry
 * at a time. While the hold is on, playback bits are masked out and not kept for later.
 */
#include "player/player_events.h"

#include <algorithm>
#include <vector>

namespace {

struct Subscription {
  PlayerEvents events = 0;
  PlayerSubscriber subscriber = nullptr;
};

std::vector<Subscription> Subscriptions;
bool Held = false;

}  // namespace

void SubscribePlayer(PlayerEvents events, PlayerSubscriber subscriber) {
  UnsubscribePlayer(subscriber);
  Subscriptions.push_back({events, subscriber});
}

void UnsubscribePlayer(PlayerSubscriber subscriber) {
  std::erase_if(Subscriptions, [&](const Subscription& s) { return s.subscriber == subscriber; });
}

// A subscriber may subscribe or unsubscribe others while it is told: each is
// looked up again before it is called.
void AnnouncePlayer(PlayerEvents events) {
  if (Held) events &= ~EventPlayback;
  if (events == 0) return;
  const std::vector<Subscription> told = Subscriptions;
  for (const Subscription& s : told) {
    const auto still = std::find_if(Subscriptions.begin(), Subscriptions.end(),
                                    [&](const Subscription& now) { return now.subscriber == s.subscriber; });
    if (still == Subscriptions.end()) continue;
    // The live entry's mask is used, so a change of events made during this announcement already
    // counts.
    if (const PlayerEvents mine = events & still->events) still->subscriber(mine);
  }
}

void HoldPlaybackEvents(bool hold) { Held = hold; }

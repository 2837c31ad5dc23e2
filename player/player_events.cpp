#include "player/player_events.h"

static PlayerListener Listener = nullptr;
static bool Held = false;

void SetPlayerListener(PlayerListener listener) { Listener = listener; }

void NotifyPlayerChanged(bool seeked) {
  if (Listener && !Held) Listener(seeked);
}

void HoldPlayerNotices(bool hold) { Held = hold; }

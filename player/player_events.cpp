#include "player/player_events.h"

static PlayerListener Listener = nullptr;

void SetPlayerListener(PlayerListener listener) { Listener = listener; }

void NotifyPlayerChanged(bool seeked) {
  if (Listener) Listener(seeked);
}

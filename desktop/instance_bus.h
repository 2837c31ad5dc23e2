// The bus connection that holds the media-player name for this player, for the
// media controls to publish on: the name belongs to that connection alone.
#pragma once
#include <gio/gio.h>

// A new reference to it, or null when this player claimed no name on the bus.
GDBusConnection* ClaimedSessionBus();

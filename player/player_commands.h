// The player's face: what the rest of the program reads (`Player`,
// `PlayQueue`, `Volume`, the events) and the commands that are the only way
// to change what it plays. Each command announces what changed.
#pragma once
#include <cstdint>
#include "player/engine.h"
#include "player/play_queue.h"
#include "player/player_events.h"
#include "player/player_state.h"
#include "player/volume.h"

// Opens the player's mailbox; before any other command.
void StartPlayer();

void PlayerPlay();
void PlayerSeek(int64_t toMs);  // play from there
void PlayerTogglePause();       // pause if playing, else play
// While FM plays, next is FM's: it asks for more when none is left.
void PlayerNext();
void PlayerPrevious();

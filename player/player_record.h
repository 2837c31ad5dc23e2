// The player's record as its own code changes it. Only player/ (and tests
// that set a scene) include this; everything else reads `Player`.
#pragma once
#include "player/player_state.h"

extern PlayerState PlayerRecord;

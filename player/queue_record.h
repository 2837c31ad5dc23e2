// The queue as the player's own code changes it. Only player/ (and tests that
// set a scene) include this; everything else reads `PlayQueue`.
#pragma once
#include "player/queue_state.h"

extern PlayQueueState QueueRecord;

/*
 * Defines the one player record and the read-only reference bound to it.
 */
#include "player/player_record.h"

PlayerState PlayerRecord;
const PlayerState& Player = PlayerRecord;

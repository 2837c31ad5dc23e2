// The next song, prepared a few seconds before the current one ends: its
// detail, cover and lyrics fetched, its stream opened to follow the current
// one in the same pipeline ("next_mp3" after "now_mp3"), so that its first
// sample follows the last of the ending song. The player bar, the listener and
// the trace change only when the device says the new song is heard. A song not
// ready in time starts at the end as any song does.
#pragma once
#include <cstdint>
#include "platform/win32.h"

// Ahead of the end by this much, the preparation starts (the progress timer asks).
constexpr int64_t PrepareNextAheadMs = 5000;

// From the progress timer: starts the preparation once the end is near.
void KeepNextSongPrepared();
// Gives the preparation up: a new start, a seek, a queue edit, a mode change.
void CancelNextSong();
// The control strip's share: the preparation's replies and its device's
// notifies. True when the message was the preparation's.
bool HandleNextSongMessage(UINT msg, WPARAM wParam, LPARAM lParam);

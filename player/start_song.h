// Song start: the detail request, the now-playing record, the cover, and the
// song's stream opened under "now_mp3", then played. The requests run on work
// items and the stream opens with MCI's notify, so the window stays live; a
// newer start supersedes one still in flight. Replies and the open's notify
// come back to the control strip, which hands them here.
#pragma once
#include <cstdint>
#include <string>
#include "platform/win32.h"

// `row` is the 1-based number of the row that asked (traced "row:id" once the
// song plays), 0 for none.
void StartSong(int64_t songId, int row);
bool SongStarting();
// A trace line of the song start on standard output.
void TraceSongLine(const std::string& line);

// The control strip's share of the start: the detail and cover replies and the
// open's MM_MCINOTIFY. True when the message was the start's; a notify that
// is not (the end of a song) is left to others.
bool HandleSongStartMessage(UINT msg, WPARAM wParam, LPARAM lParam);

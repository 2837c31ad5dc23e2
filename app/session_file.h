// The session file: what the player brings back at start, one UTF-8 JSON
// file with a version in $XDG_STATE_HOME/sonabri/ (else ~/.local/state/sonabri/).
// Written whole through a temporary file and a rename, so a reader (another
// player, or this one after a crash) sees one whole version or the one before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "player/play_modes.h"
#include "service/song.h"

constexpr int SessionVersion = 1;
// The largest state file read: a queue of 100,000 songs is about 13 MB.
constexpr size_t MaxStateFileBytes = size_t(16) << 20;

struct SessionWindow {
  bool known = false;                           // false: the player's own default place and size
  int32_t x = 0, y = 0, width = 0, height = 0;  // the normal (not maximised) rectangle
  bool maximized = false;
  int32_t dpi = 0;  // the display's when it was kept; 0 (files before it): the size as it is
  bool operator==(const SessionWindow&) const = default;
};

// The mini player: whether it was shown in place of the main window, and where.
struct SessionMini {
  bool on = false;
  bool placed = false;  // false: the player's own default place
  int32_t x = 0, y = 0;
  bool operator==(const SessionMini&) const = default;
};

// The desktop lyrics: on, locked, their place (when the user moved them) and text size.
struct SessionDeskLyrics {
  bool on = false;
  bool locked = false;
  bool placed = false;  // false: x and y mean nothing, the default place
  int32_t x = 0, y = 0;
  int32_t textSize = 32;
  bool operator==(const SessionDeskLyrics&) const = default;
};

struct SessionRecord {
  int32_t volume = -1;  // the level to play at, or to restore after a mute; -1: none kept
  bool muted = false;
  PlayMode mode = PlayMode::InOrder;
  std::vector<Song> queue;
  int32_t current = -1;    // index into the queue
  int64_t positionMs = 0;  // read: within [0, lengthMs] when a length is known
  int64_t lengthMs = 0;    // read: at most MaxSessionLengthMs
  SessionWindow window;
  SessionMini mini;
  SessionDeskLyrics deskLyrics;
  bool operator==(const SessionRecord&) const = default;
};

// No song is longer: a length past it is taken as this.
constexpr int64_t MaxSessionLengthMs = int64_t(7) * 24 * 3600 * 1000;

// The file's path; empty when neither XDG_STATE_HOME nor HOME names a folder.
std::string SessionPath();

std::string SessionJson(const SessionRecord& session);
// False for anything but a session of a version this player reads.
bool ParseSessionJson(const std::string& text, SessionRecord& session);

// A missing file is a fresh start. A file that cannot be read (damaged,
// another program's, a newer version, nested too deep, not a regular file,
// larger than MaxStateFileBytes) is renamed <name>.bad-<UTC time> with one
// line on stderr, and the start is fresh too.
SessionRecord ReadSessionFile(const std::string& path);
// Temporary file, fsync, rename, fsync of the folder; false when any step failed
// (the previous file is then untouched). A position kept beside it is dropped.
bool WriteSessionFile(const std::string& path, const SessionRecord& session);

// While a song plays only its position moves: that goes to a small file beside
// the session's, written the same way, so a long queue is not written again.
// ReadSessionFile takes it when it names the session's current song.
std::string SessionPositionPath(const std::string& path);
bool WriteSessionPosition(const std::string& path, const SessionRecord& session);

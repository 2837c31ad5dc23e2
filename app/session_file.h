// The session file: what the player brings back at start, one UTF-8 JSON
// file with a version in $XDG_STATE_HOME/sonabri/ (else ~/.local/state/sonabri/).
// Written whole through a temporary file and a rename, so a reader (another
// player, or this one after a crash) sees one whole version or the one before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "player/play_modes.h"
#include "service/song.h"

constexpr int SessionVersion = 1;

struct SessionWindow {
  bool known = false;                           // false: the player's own default place and size
  int32_t x = 0, y = 0, width = 0, height = 0;  // the normal (not maximised) rectangle
  bool maximized = false;
  bool operator==(const SessionWindow&) const = default;
};

// The mini player: whether it was shown in place of the main window, and where.
struct SessionMini {
  bool on = false;
  bool placed = false;  // false: the player's own default place
  int32_t x = 0, y = 0;
  bool operator==(const SessionMini&) const = default;
};

struct SessionRecord {
  int32_t volume = -1;  // the level to play at, or to restore after a mute; -1: none kept
  bool muted = false;
  PlayMode mode = PlayMode::InOrder;
  std::vector<Song> queue;
  int32_t current = -1;  // index into the queue
  int64_t positionMs = 0;
  int64_t lengthMs = 0;
  SessionWindow window;
  SessionMini mini;
  bool operator==(const SessionRecord&) const = default;
};

// The file's path; empty when neither XDG_STATE_HOME nor HOME names a folder.
std::string SessionPath();

std::string SessionJson(const SessionRecord& session);
// False for anything but a session of a version this player reads.
bool ParseSessionJson(const std::string& text, SessionRecord& session);

// A missing file is a fresh start. A file that cannot be read (damaged,
// another program's, a newer version) is renamed <name>.bad-<UTC time> with
// one line on stderr, and the start is fresh too.
SessionRecord ReadSessionFile(const std::string& path);
// Temporary file, fsync, rename, fsync of the folder; false when any step failed
// (the previous file is then untouched).
bool WriteSessionFile(const std::string& path, const SessionRecord& session);

// The lyrics of the song playing, as the lyrics page shows them and the media
// controls tell them. Requested with the song's detail (player/start_song.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "service/lyrics.h"

enum class LyricsShown { Loading, None, Instrumental, Plain, Synced };

struct ShownLyricLine {
  int64_t timeMs = 0;       // 0 in plain text
  std::string text;         // ANSI
  std::string translation;  // ANSI; empty when none
};

struct SongLyrics {
  int64_t songId = 0;
  LyricsShown shown = LyricsShown::None;
  std::vector<ShownLyricLine> lines;  // by time
  std::string text;                   // UTF-8, the lines without stamps: the media controls' asText
};

extern SongLyrics Lyrics;

// A new song: nothing to show until its reply comes.
void ForgetLyrics(int64_t songId);
void ApplyLyricsReply(int64_t songId, const LyricsReply& reply);

// The line sung at `positionMs`: the last whose time has come; -1 before the
// first, and always for text that is not synced.
int LyricLineAt(int64_t positionMs);

// The position asked of the device, not the strip's, which is up to a second old.
int64_t LyricsPositionMs();

// Reading LRC lyrics: timed lines, their translations, and the id tags that
// are not shown. Text in and out is UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LyricLine {
  int64_t timeMs = 0;       // when the line starts, the file's offset applied; 0 in unsynced text
  std::string text;         // word stamps removed, trimmed
  std::string translation;  // empty when none
};

struct LrcLyrics {
  std::vector<LyricLine> lines;  // by time, lines of the same time in the file's order
  bool synced = false;           // false: plain text, shown still from the top
};

// Lines beyond these are dropped: no song has as many, and a hostile reply
// must not make the page lay out millions.
constexpr size_t MaxLyricLines = 5000;
constexpr size_t MaxLyricLineBytes = 1000;

// A lyrics file's bytes as UTF-8: a byte-order mark removed, and text that is
// not valid UTF-8 read as GBK.
std::string LrcFileText(std::string_view bytes);

// `lyric` and `translation` are LRC text (either may be empty or plain). A
// translation line pairs with the original line of the same time; so does a
// second line of `lyric` carrying the same stamp as the one before it.
LrcLyrics ReadLrc(std::string_view lyric, std::string_view translation = {});

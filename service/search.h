// The song search and its result table: one row per song of the latest reply.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "platform/win32.h"
#include "service/song.h"

struct ResultRow {
  HWND hwnd = nullptr;       // the row's window, made by the results page
  int64_t number = 0;        // 1-based position in the search that last filled it; the row's control id
  int64_t songId = 0;        // 0 when the reply gave no id that fits 64 signed bits
  int32_t hovered = 0;       // 1 while the mouse is over the row
  std::string title;         // ANSI
  std::string artist;        // ANSI, first artist
  std::string album;         // ANSI
  std::string durationText;  // FormatClock of the duration, e.g. 03:35
  Song song;                 // the reply's song, whole and in UTF-8
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // the row in the page's client coordinates
};

// The most rows any search fills; songs after these are ignored.
constexpr int32_t MaxResultRows = 31;

extern std::map<int32_t, ResultRow> SearchResults;  // key = 0-based position; only grows
extern int32_t ResultCount;                         // songs in the latest reply (at most MaxResultRows)
extern std::string SearchKeyword;                   // ANSI, as typed

std::string SearchPath(const char* keyword);
// The songs of a search reply, in order, without touching the result table (any thread).
std::vector<Song> ReadSearchSongs(const std::string& replyText);
// The song of a /song/by_path reply (root."song"); id 0 for any other answer.
Song ReadPathSong(const std::string& replyText);
// The file a song detail reply names for its first song ("path"), "" for none.
std::string ReadDetailPath(const std::string& replyText);
// The songs of a /personal_fm reply (root."data"), read as search songs; at most MaxResultRows.
std::vector<Song> ReadFmSongs(
    const std::string& replyText);                  // "/search?limit=12&keywords=" + encoded UTF-8 keyword
int32_t FillResults(const std::string& replyText);  // rows 0..n-1 and ResultCount from a reply
int32_t FetchResults(const std::string& keyword);   // SearchKeyword, request, FillResults
// Milliseconds as minutes:seconds, minutes never wrapped: 215000 gives "03:35".
std::string FormatClock(int64_t milliseconds);

// At least two characters: a "0" in front of anything below 10, a negative value included.
std::string TwoDigits(int64_t value);

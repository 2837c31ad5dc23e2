// The song detail reply: what a song start takes from it.
#pragma once
#include <string>

struct SongDetail {
  std::string title;     // UTF-8, as received up to MaxSongTextCharacters
  std::string coverUrl;  // as received
  std::string artist;    // UTF-8, the first artist, up to MaxSongTextCharacters
};

// Empty fields for anything missing, mistyped or unreadable.
SongDetail ParseSongDetail(const std::string& replyText);

// One song as the music web API describes it: the record every feature shares
// (results, queue, media controls, and what the player keeps). The reply
// readers make it, so it lives beside them; texts are UTF-8 and made ANSI
// only where a window draws them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Song {
  int64_t id = 0;                    // 0: the reply gave no id that fits 64 signed bits
  std::string service;               // the API host it came from
  std::string title;                 // UTF-8
  std::vector<std::string> artists;  // UTF-8, in the reply's order
  std::string album;                 // UTF-8
  int64_t durationMs = 0;
  std::string coverUrl;  // the search reply has none: filled from the detail when the song starts
  // The file a music service on this machine plays it from, as its reply
  // named it: kept only from a service on loopback, and only ever looked at
  // (LocalSongFile), never opened.
  std::string localPath;
  bool operator==(const Song&) const = default;
};

// The first artist, or "" with none.
std::string FirstArtist(const Song& song);
// All artists joined by " / ".
std::string ArtistsText(const Song& song);

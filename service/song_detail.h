// The song detail reply: what a song start takes from it.
#pragma once
#include <string>

struct SongDetail {
  std::string title;      // UTF-8, as received up to MaxSongTextCharacters
  std::string coverUrl;   // as received
  std::string artist;     // UTF-8, the first artist, up to MaxSongTextCharacters
  std::string localPath;  // LocalPathFromReply of its "localPath", whoever sent it
};

// Empty fields for anything missing, mistyped or unreadable.
SongDetail ParseSongDetail(const std::string& replyText);

struct HttpReply;
// The service answered and names no song: an empty list, or a "not found".
// A reply that reports some other trouble (a code but 200 or 404), or none, says nothing.
bool DetailSaysGone(const HttpReply& reply);

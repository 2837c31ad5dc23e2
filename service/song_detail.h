// The song detail reply: what a song start takes from it.
#pragma once
#include <optional>
#include <string>

// Loudness the service knows of a song: gains in dB to the ReplayGain
// reference, peaks linear; each absent when unknown.
struct SongGains {
  std::optional<double> trackGain, trackPeak, albumGain, albumPeak;
};

struct SongDetail {
  std::string title;      // UTF-8, as received up to MaxSongTextCharacters
  std::string coverUrl;   // as received
  std::string artist;     // UTF-8, the first artist, up to MaxSongTextCharacters
  std::string localPath;  // LocalPathFromReply of its "localPath", whoever sent it
  SongGains gains;        // "trackGain", "trackPeak", "albumGain", "albumPeak"
};

// Empty fields for anything missing, mistyped or unreadable.
SongDetail ParseSongDetail(const std::string& replyText);

struct HttpReply;
// The service answered and names no song: an empty list, or a "not found".
// A reply that reports some other trouble (a code but 200 or 404), or none, says nothing.
bool DetailSaysGone(const HttpReply& reply);

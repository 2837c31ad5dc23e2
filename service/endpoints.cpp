/*
 * Builds the service's request addresses from a song id: two paths relative to the API, and one
 * full stream URL.
 */
#include "service/endpoints.h"

#include "service/settings.h"

std::string SongDetailPath(int64_t songId) { return SongDetailPathPrefix + std::to_string(songId); }

std::string LyricPath(int64_t songId) { return LyricPathPrefix + std::to_string(songId); }

std::string SongStreamUrl(int64_t songId) {
  return MediaBaseSetting() + SongStreamPath + std::to_string(songId) + ".mp3";
}

/*
 * Turns a song's artist list into display text, leaving the UTF-8 bytes as they are.
 */
#include "service/song.h"

std::string FirstArtist(const Song& song) { return song.artists.empty() ? "" : song.artists.front(); }

std::string ArtistsText(const Song& song) {
  std::string text;
  for (const std::string& artist : song.artists) {
    if (!text.empty()) text += " / ";
    text += artist;
  }
  return text;
}

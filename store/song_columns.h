// A stored song's first eight columns, the same in every table that keeps
// songs: service, id, title, artists, album, duration, cover, time.
#pragma once
#include <string>
#include <vector>

#include "store/sqlite_calls.h"
#include "store/user_store.h"

// The artists in one column: joined by the unit separator, which no name holds.
inline std::string JoinArtists(const std::vector<std::string>& artists) {
  std::string joined;
  for (const std::string& artist : artists) {
    if (!joined.empty()) joined += '\x1f';
    joined += artist;
  }
  return joined;
}

inline std::vector<std::string> SplitArtists(const std::string& joined) {
  std::vector<std::string> artists;
  size_t start = 0;
  while (start <= joined.size() && !joined.empty()) {
    size_t end = joined.find('\x1f', start);
    if (end == std::string::npos) end = joined.size();
    artists.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return artists;
}

// Binds the song to parameters ?1 to ?8.
inline void BindSongColumns(StoreStatement& statement, const StoredSong& song) {
  statement.Bind(1, song.service);
  statement.Bind(2, song.id);
  statement.Bind(3, song.title);
  statement.Bind(4, JoinArtists(song.artists));
  statement.Bind(5, song.album);
  statement.Bind(6, song.durationMs);
  statement.Bind(7, song.coverUrl);
  statement.Bind(8, song.at);
}

// The song in columns 0 to 7 of the current row.
inline StoredSong ReadSongColumns(StoreStatement& row) {
  StoredSong song;
  song.service = row.Text(0);
  song.id = row.Int(1);
  song.title = row.Text(2);
  song.artists = SplitArtists(row.Text(3));
  song.album = row.Text(4);
  song.durationMs = row.Int(5);
  song.coverUrl = row.Text(6);
  song.at = row.Int(7);
  return song;
}

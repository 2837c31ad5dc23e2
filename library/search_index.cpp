#include "library/search_index.h"

#include <algorithm>

#include "library/text.h"

namespace library {

FoldedSong FoldSong(const Song& song) {
  FoldedSong folded;
  folded.text = FoldCase(song.title);
  folded.text += '\n';
  folded.artistsAt = uint32_t(folded.text.size());
  for (size_t i = 0; i < song.artists.size(); ++i) {
    if (i > 0) folded.text += '\n';
    folded.text += FoldCase(song.artists[i]);
  }
  folded.text += '\n';
  folded.albumAt = uint32_t(folded.text.size());
  folded.text += FoldCase(song.album);
  return folded;
}

void SearchIndex::Add(uint64_t id, std::string_view folded, uint32_t artistsAt, uint32_t albumAt) {
  uint32_t at = uint32_t(text.size());
  text.append(folded);
  // A row whose fields do not fit its text is searched as a title alone.
  if (!(artistsAt >= 1 && artistsAt < albumAt && albumAt <= folded.size())) {
    text += '\n';
    artistsAt = uint32_t(folded.size()) + 1;
    text += '\n';
    albumAt = artistsAt + 1;
  }
  songs.push_back({id, at, at + artistsAt, at + albumAt, uint32_t(text.size())});
  text += '\0';
}

std::string_view SearchIndex::Title(const Entry& song) const {
  return std::string_view(text).substr(song.titleAt, song.artistsAt - 1 - song.titleAt);
}

std::string_view SearchIndex::Artists(const Entry& song) const {
  return std::string_view(text).substr(song.artistsAt, song.albumAt - 1 - song.artistsAt);
}

std::string_view SearchIndex::Album(const Entry& song) const {
  return std::string_view(text).substr(song.albumAt, song.end - song.albumAt);
}

size_t SearchIndex::SongAt(size_t offset) const {
  auto after = std::upper_bound(songs.begin(), songs.end(), offset,
                                [](size_t at, const Entry& song) { return at < song.titleAt; });
  return size_t(after - songs.begin()) - 1;
}

size_t SearchIndex::Position(uint64_t id) const {
  auto it = std::lower_bound(songs.begin(), songs.end(), id, [](const Entry& song, uint64_t x) { return song.id < x; });
  return it != songs.end() && it->id == id ? size_t(it - songs.begin()) : songs.size();
}

}  // namespace library

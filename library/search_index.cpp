/*
 * Packs the case-folded title, artists and album of each song end to end into one buffer, with
 * entries that hold only offsets into it. FoldSong lays out one song and Add appends such a
 * layout; the accessors cut the fields out again, leaving off the one separator byte before the
 * next field. OrderTitles must run after the last Add, because Add leaves the title order at zero
 * and the twin flag false.
 */
#include "library/search_index.h"

#include <algorithm>
#include <unordered_set>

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

// Also inside one served folder of several: "<n>-<name>/Sonabri/" (served_folders.h names the links so).
bool InDownloadFolder(std::string_view relativePath) {
  if (relativePath.starts_with(kDownloadFolder)) return true;
  const size_t digits = relativePath.find_first_not_of("0123456789");
  const size_t slash = relativePath.find('/');
  // For "2-Rock/Sonabri/a.mp3", digits is 1 and slash is 6, so "Sonabri/a.mp3" is compared and
  // matches. A path that starts with '-' has digits 0 and fails.
  return digits > 0 && digits != std::string_view::npos && relativePath[digits] == '-' &&
         slash != std::string_view::npos && relativePath.substr(slash + 1).starts_with(kDownloadFolder);
}

void SearchIndex::Add(uint64_t id, std::string_view folded, uint32_t artistsAt, uint32_t albumAt,
                      bool downloaded) {
  uint32_t at = uint32_t(text.size());
  text.append(folded);
  // A row whose fields do not fit its text is searched as a title alone.
  if (!(artistsAt >= 1 && artistsAt < albumAt && albumAt <= folded.size())) {
    // Both separators are needed for the accessors' lengths: "abc" becomes five bytes with
    // artistsAt 4 and albumAt 5, so artists and album are empty.
    text += '\n';
    artistsAt = uint32_t(folded.size()) + 1;
    text += '\n';
    albumAt = artistsAt + 1;
  }
  // Offsets within the row become places in the whole text. The end is taken before the '\0' goes
  // in, so the album excludes it.
  songs.push_back({id, at, at + artistsAt, at + albumAt, uint32_t(text.size()), 0, downloaded, false});
  text += '\0';
}

void SearchIndex::OrderTitles() {
  byTitle.resize(songs.size());
  for (uint32_t i = 0; i < byTitle.size(); ++i) byTitle[i] = i;
  std::sort(byTitle.begin(), byTitle.end(), [this](uint32_t a, uint32_t b) {
    std::string_view titleA = Title(songs[a]), titleB = Title(songs[b]);
    // The id settles equal titles, so the order does not depend on how std::sort treats ties.
    return titleA != titleB ? titleA < titleB : songs[a].id < songs[b].id;
  });
  for (uint32_t place = 0; place < byTitle.size(); ++place) songs[byTitle[place]].titleOrder = place;
  // A player that downloaded a song of this service saved a copy here, tagged
  // with the song's texts: found twice, it would be listed twice.
  if (std::none_of(songs.begin(), songs.end(), [](const Entry& song) { return song.downloaded; })) return;
  auto whole = [this](const Entry& song) {
    return std::string_view(text).substr(song.titleAt, song.end - song.titleAt);
  };
  // The set holds views into text, which must not change while it is in use.
  std::unordered_set<std::string_view> elsewhere;
  for (const Entry& song : songs) {
    if (!song.downloaded) elsewhere.insert(whole(song));
  }
  // Only songs outside the download folder are in the set, so two equal downloads with no copy
  // elsewhere both stay findable.
  for (Entry& song : songs) song.twin = song.downloaded && elsewhere.count(whole(song)) > 0;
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

}  // namespace library

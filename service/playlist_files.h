// Playlist files of other players: M3U, M3U8, PLS and XSPF read, M3U8 and
// XSPF written. Texts are UTF-8 whatever the file held; paths are local
// file names (this system's bytes, UTF-8 on ours).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PlaylistFormat { M3u, M3u8, Pls, Xspf, Unknown };

// By the name's extension, in any case.
PlaylistFormat PlaylistFormatOf(const std::string& path);

struct PlaylistItem {
  std::string location;              // as the file named it, UTF-8
  std::string path;                  // a local file, absolute and normalised; "" for none
  std::string url;                   // an http(s) address; "" for none
  std::string title, artist, album;  // "" when the file gives none
  int64_t durationMs = -1;           // -1 when the file gives none
  bool exists = false;               // `path` is a regular file
};

enum class PlaylistFault { None, CannotOpen, TooLarge, TooManyLines, Unreadable, UnknownFormat };

struct PlaylistRead {
  PlaylistFault fault = PlaylistFault::None;
  std::string encoding;  // "UTF-8", "GB18030" or "Latin-1"
  std::string title;     // the file's own name for the list, if it gives one
  std::vector<PlaylistItem> items;
};

// A file this big, or of this many lines, is refused before it is read to the end.
constexpr size_t MaxPlaylistBytes = size_t{20} * 1024 * 1024;
constexpr size_t MaxPlaylistLines = 100000;

PlaylistRead ReadPlaylistFile(const std::string& path);
// The same from bytes already read; relative locations are resolved against `folder`.
PlaylistRead ParsePlaylist(const std::string& bytes, PlaylistFormat format, const std::string& folder);

// A .m3u or .pls text as UTF-8: itself when valid UTF-8, else GB18030, else Latin-1 (`encoding` says
// which); a byte-order mark is removed.
std::string DecodePlaylistText(const std::string& bytes, std::string& encoding);

// "%E6%99%B4" and "+" left as is: a file:// address's path, decoded.
std::string PercentDecode(const std::string& text);

struct ExportItem {
  std::string location;  // an absolute local path or an http(s) address
  std::string title, artist, album;
  int64_t durationMs = 0;
};

// The file's text for `path`: XSPF for ".xspf", else M3U8. Paths under the file's folder are written
// relative to it, others absolute.
std::string PlaylistFileText(const std::string& path, const std::vector<ExportItem>& items);
// Written whole or not at all (a temporary file, fsync, rename); false with `error` said.
bool WritePlaylistFile(const std::string& path, const std::vector<ExportItem>& items, std::string& error);

// Lyrics beside a song: <name>.lrc, and translations as <name>.<lang>.lrc.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "library/catalog.h"

namespace library {

inline constexpr uintmax_t kMaxLyricFileBytes = 1024 * 1024;

struct LyricFiles {
  std::filesystem::path lyrics;       // empty when there is none
  std::filesystem::path translation;  // the first <name>.<lang>.lrc by name; empty when none
  // Names, sizes and times of both: a change of either means reading the song again.
  std::string signature;
};

// The names of a folder's .lrc files, sorted; kept per folder during a scan.
class LyricFolders {
 public:
  const std::vector<std::string>& NamesIn(const std::filesystem::path& folder);

 private:
  std::unordered_map<std::string, std::vector<std::string>> names_;
};

LyricFiles FindLyricFiles(const std::filesystem::path& songPath, const std::vector<std::string>& lrcNames);
LyricFiles FindLyricFiles(const std::filesystem::path& songPath);

// A text file as UTF-8: a byte-order mark removed; a file that is not UTF-8
// as a whole read line by line, each line as UTF-8 if it is, else as GB18030.
// Empty when it cannot be read or is larger than the cap.
std::string ReadLyricText(const std::filesystem::path& file);
std::string Gb18030ToUtf8(std::string_view bytes);

struct SongLyrics {
  std::string lyric;  // LRC or plain lines; empty when none is known
  std::string translation;
};

// From the sidecar file beside the song's listed path, else the song's tags;
// the translation from its sidecar.
SongLyrics FindSongLyrics(const Song& song);

}  // namespace library

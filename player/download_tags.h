// The tags of a downloaded song, written with TagLib into its file before it
// takes its final name.
#pragma once
#include <string>
#include <vector>

struct DownloadTags {
  std::string title;  // UTF-8
  std::vector<std::string> artists;
  std::string album;
  std::string cover;      // the picture's bytes (JPEG or PNG), empty for none
  std::string coverType;  // its MIME type
  std::string lyrics;     // UTF-8 LRC text, empty for none
};

// The front cover a downloaded file carries (its name's extension tells its format); "" for none.
std::string ReadCoverPicture(const std::string& path);

// `ext` names the file's format (what AudioExtension gave), whatever its name.
// False when TagLib cannot read or save it.
bool WriteDownloadTags(const std::string& path, const std::string& ext, const DownloadTags& tags);

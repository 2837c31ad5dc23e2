// A song's artists in one column: joined by the unit separator, which no name holds.
#pragma once
#include <string>
#include <vector>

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

// OPML subscription lists, the form podcast programs move their feeds in.
// Texts are UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct OpmlFeed {
  std::string title;
  std::string address;  // http or https only
};

// Every outline with an xmlUrl, nested ones too; false when it is not OPML.
// Read like a feed: no DTD, no external entity, no network.
bool ReadOpml(std::string_view text, std::vector<OpmlFeed>& feeds);
std::string WriteOpml(const std::vector<OpmlFeed>& feeds);
// The file read whole, 20 MB at most (a regular file the caller chose).
bool ReadOpmlFile(const std::string& path, std::vector<OpmlFeed>& feeds);
// Written to a temporary file beside `path`, synced and renamed over it.
bool WriteOpmlFile(const std::string& path, const std::vector<OpmlFeed>& feeds);

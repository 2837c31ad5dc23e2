// Several music folders served as one: a folder of links in the cache, one
// link a folder, marked so the scan and the watches follow those links (and
// only those: deeper links to folders are still left alone against loops).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace library {

// The folder to serve for `folders`: the one itself when it is alone, else
// $XDG_CACHE_HOME/sonabri-library/folders/<hash>/ holding "<n>-<name>" links,
// remade on every start. Empty, with `error`, when a folder cannot be read.
std::filesystem::path ServedFolder(const std::vector<std::filesystem::path>& folders, std::string& error);
// True for a folder ServedFolder made of links.
bool IsFolderOfLinks(const std::filesystem::path& folder);

}  // namespace library

// The folders the player's settings file names for the service
// ("library.folders" in $XDG_CONFIG_HOME/sonabri/settings.json), read here
// with the service's own reader: ./run hands the file over with --folders-from.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace library {

// Empty when the file is missing or names none; `warning` says why a file that
// is there could not be read (the player sets a damaged one aside itself).
std::vector<std::filesystem::path> FoldersFromSettings(const std::filesystem::path& file,
                                                       std::string& warning);

}  // namespace library

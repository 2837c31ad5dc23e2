/*
 * Finds the user's music folder by reading the desktop's settings file line by line; the
 * environment is consulted only in the overload without arguments.
 */
#include "service/music_folder.h"

#include <cstdlib>
#include <fstream>

static constexpr char MusicKey[] = "XDG_MUSIC_DIR=";

// The value of XDG_MUSIC_DIR="..." with $HOME expanded; empty when absent.
static std::string ReadMusicEntry(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  std::string line, value;
  while (std::getline(in, line)) {
    if (line.rfind(MusicKey, 0) != 0) continue;
    // sizeof counts the closing zero byte, hence the minus one. A later matching line replaces an
    // earlier one.
    value = line.substr(sizeof MusicKey - 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
  }
  if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  // Only an absolute path is accepted. "$HOME/" has become the home folder without its slash by
  // now, which the caller then treats as unset.
  return value.empty() || value.front() != '/' ? std::string() : value;
}

std::string UserMusicFolder(const std::string& home, const std::string& configHome) {
  std::string config = configHome.empty() ? home + "/.config" : configHome;
  std::string folder = ReadMusicEntry(config + "/user-dirs.dirs", home);
  if (folder.empty() || folder == home) return home + "/Music";
  return folder;
}

std::string UserMusicFolder() {
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (!home || !*home) return std::string();
  return UserMusicFolder(home, configHome ? configHome : "");
}

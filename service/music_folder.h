// The user's music folder, as the desktop names it.
#pragma once
#include <string>

// XDG_MUSIC_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs,
// the file xdg-user-dir reads), else ~/Music. A music folder set to the home
// folder itself means "none" there, so it falls back to ~/Music as well.
std::string UserMusicFolder(const std::string& home, const std::string& configHome);

// The same for this user, from HOME and XDG_CONFIG_HOME; empty without a HOME.
std::string UserMusicFolder();

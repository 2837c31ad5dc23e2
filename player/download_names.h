// Where downloaded songs go and what their files are called. Names are made
// from the service's UTF-8 texts: never a "/", never a control character,
// at most MaxDownloadNameBytes cut at a character boundary.
#pragma once
#include <string>

constexpr size_t MaxDownloadNameBytes = 200;

// $SONABRI_DOWNLOAD_DIR when it names an absolute folder; else $XDG_MUSIC_DIR/Sonabri, XDG_MUSIC_DIR
// from $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Music.
std::string DownloadFolder();
// DownloadFolder() when it may be written to, else "": a folder SONABRI_DOWNLOAD_DIR names always may;
// one found otherwise only by DownloadFolderAllowed.
std::string UsableDownloadFolder();
// A folder not named by the settings: inside `home` (itself not "/"), and not "/", a system folder
// (/usr, /etc, /bin, /sbin, /lib*, /boot, /dev, /proc, /sys, /var, /opt, /run, /srv) or /root
// unless that is `home`. Symbolic links are followed where they exist.
bool DownloadFolderAllowed(const std::string& folder, const std::string& home);
// The XDG_MUSIC_DIR line of a user-dirs.dirs text, $HOME expanded; "" without one.
std::string MusicDirFromUserDirs(const std::string& text, const std::string& home);

// "<artist> - <title>[ (n)].<ext>" within MaxDownloadNameBytes; `number` 1 adds nothing.
std::string DownloadFileName(const std::string& artist, const std::string& title, const std::string& ext,
                             int number);
// A folder's name for `name` (a podcast's), cleaned as file names are.
std::string DownloadFolderName(const std::string& name);
// The partial file's name for a song: its final name's stem and its id, then ".part".
std::string PartFileName(const std::string& artist, const std::string& title, int64_t id);
// The file extension for a stream's Content-Type; "" for one that is not audio.
std::string AudioExtension(const std::string& contentType);

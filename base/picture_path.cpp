/*
 * Finds a picture in the current folder first, then in the installed data folder.
 */
#include "base/picture_path.h"

#include <unistd.h>

#include <filesystem>

// Set by the build from the install layout (bin/ to share/sonabri/).
#ifndef SONABRI_DATA_FROM_BIN
#define SONABRI_DATA_FROM_BIN "../share/sonabri"
#endif

static const std::string& InstalledDataFolder() {
  // Worked out once, at the first call: /usr/bin/sonabri gives /usr/share/sonabri. Empty when the
  // link can't be read.
  static const std::string folder = [] {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string()
                 : (program.parent_path() / SONABRI_DATA_FROM_BIN).lexically_normal().string();
  }();
  return folder;
}

std::string PicturePath(const char* path) {
  if (access(path, R_OK) == 0 || InstalledDataFolder().empty()) return path;
  std::string relative = path;
  if (relative.rfind("./", 0) == 0) relative.erase(0, 2);
  std::string installed = InstalledDataFolder() + "/" + relative;
  // If neither file is readable, the caller gets its own path back.
  return access(installed.c_str(), R_OK) == 0 ? installed : path;
}

/*
 * Decides whether a song can be used from a file on this machine. LocalSongFile takes the path
 * stored in the song, but only while ApiBase is loopback, and checks the file again on each call,
 * so one removed since gives "".
 */
#include "service/local_song.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "service/http.h"

bool IsLoopbackApiHost(const std::string& host) {
  std::string name = host;
  if (name.rfind("[", 0) == 0) {
    const size_t close = name.find(']');
    // An unclosed bracket gives an empty name, which matches nothing below.
    name = close == std::string::npos ? "" : name.substr(1, close - 1);
  } else {
    name = name.substr(0, name.find(':'));
  }
  if (name == "localhost" || name == "::1") return true;
  // The character check keeps out a host name that merely begins with "127.".
  if (name.rfind("127.", 0) != 0 || name.find_first_not_of("0123456789.") != std::string::npos) return false;
  int dots = 0;
  for (char c : name) dots += c == '.';
  return dots == 3 && name.back() != '.';
}

std::string LocalPathFromReply(const char* text, size_t length) {
  if (text == nullptr || length == 0 || length > PATH_MAX || text[0] != '/') return "";
  std::string path(text, length);
  return path.find('\0') == std::string::npos ? path : "";
}

bool IsReadableRegularFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), R_OK) == 0;
}

std::string LocalSongFile(const Song& song) {
  if (song.localPath.empty() || !IsLoopbackApiHost(ApiBase)) return "";
  return IsReadableRegularFile(song.localPath) ? song.localPath : "";
}

#include "player/download_names.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Bytes in the UTF-8 sequence starting at `text[at]`, or 0 where it is not a whole one.
size_t SequenceLength(const std::string& text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Every character kept but "/" and the controls; a broken sequence becomes "_".
std::string SafeText(const std::string& text) {
  std::string safe;
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceLength(text, at);
    if (length == 0) {
      safe += '_';
      ++at;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length == 1 && (c < 0x20 || c == 0x7F)) {
      safe += ' ';
    } else if (c1Control) {
      safe += ' ';
    } else if (c == '/') {
      safe += '_';
    } else {
      safe.append(text, at, length);
    }
    at += length;
  }
  return safe;
}

// At most `bytes` bytes of valid UTF-8, cut before a character that does not fit.
std::string CutAt(const std::string& text, size_t bytes) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t length = SequenceLength(text, end);
    if (end + length > bytes) break;
    end += length;
  }
  return text.substr(0, end);
}

// "<artist> - <title>", or the title alone; never hidden, never empty.
std::string Stem(const std::string& artist, const std::string& title) {
  std::string stem = artist.empty() ? title : artist + " - " + title;
  stem = SafeText(stem);
  while (!stem.empty() && (stem[0] == '.' || stem[0] == ' ')) stem.erase(0, 1);
  return stem.empty() ? "_" : stem;
}

std::string Unquote(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string MusicDirFromUserDirs(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_MUSIC_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = Unquote(line.substr(key.size()));
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    }
    // Only an absolute folder, and not the home folder itself: that means "none" to the desktop.
    if (!value.empty() && value[0] == '/' && value != home && value != home + "/") found = value;
  }
  return found;
}

std::string DownloadFolder() {
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable ? homeVariable : ".";
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string config = configHome && configHome[0] == '/' ? configHome : home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::stringstream text;
  text << file.rdbuf();
  std::string music = MusicDirFromUserDirs(text.str(), home);
  if (music.empty()) music = home + "/Music";
  return music + "/Sonabri";
}

std::string DownloadFileName(const std::string& artist, const std::string& title, const std::string& ext,
                             int number) {
  const std::string tail = (number > 1 ? " (" + std::to_string(number) + ")" : "") + "." + ext;
  return CutAt(Stem(artist, title), MaxDownloadNameBytes - tail.size()) + tail;
}

std::string PartFileName(const std::string& artist, const std::string& title, int64_t id) {
  const std::string tail = "." + std::to_string(id) + ".part";
  return CutAt(Stem(artist, title), MaxDownloadNameBytes - tail.size()) + tail;
}

std::string AudioExtension(const std::string& contentType) {
  std::string type;
  for (char c : contentType) {
    if (c == ';' || c == ' ') break;
    type += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  if (type.compare(0, 6, "audio/") != 0 || type.size() == 6) return "";
  static const struct {
    const char* type;
    const char* ext;
  } Known[] = {{"audio/mpeg", "mp3"},    {"audio/mp3", "mp3"},   {"audio/flac", "flac"},
               {"audio/x-flac", "flac"}, {"audio/ogg", "ogg"},   {"audio/opus", "opus"},
               {"audio/mp4", "m4a"},     {"audio/x-m4a", "m4a"}, {"audio/aac", "m4a"},
               {"audio/wav", "wav"},     {"audio/x-wav", "wav"}, {"audio/wave", "wav"}};
  for (const auto& known : Known) {
    if (type == known.type) return known.ext;
  }
  return "audio";
}

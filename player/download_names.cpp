/*
 * Turns service texts into file names and settles which folder downloads go to. A name passes
 * through Stem, which cleans the text, and then CutAt, which shortens it so that the tail (a
 * number, extension or id) stays whole. The folder comes from the environment, then the settings
 * page, then the desktop's music folder. UsableDownloadFolder holds the result to
 * DownloadFolderAllowed unless the environment named it. Nothing here creates a folder or looks
 * for a file already there, so the caller picks a free number.
 */
#include "player/download_names.h"

#include "store/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Bytes in the UTF-8 sequence starting at `text[at]`, or 0 where it is not a whole one.
size_t SequenceLength(const std::string& text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The top bits of the first byte give the length: 0xE4 >> 4 is 14, so three bytes. A
  // continuation byte such as 0x80 matches no case and gives 0.
  const size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
  // Checked before the loop, which would otherwise read past the end of a text cut off inside a
  // character.
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// U+200E/F, U+202A-U+202E and U+2066-U+2069: they turn the name around in a file manager.
bool BidiControl(const std::string& text, size_t at, size_t length) {
  // All of these characters take three bytes starting with E2: U+202E is E2 80 AE and U+2066 is E2
  // 81 A6.
  if (length != 3 || static_cast<unsigned char>(text[at]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  const auto third = static_cast<unsigned char>(text[at + 2]);
  if (second == 0x80) return third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE);
  return second == 0x81 && third >= 0xA6 && third <= 0xA9;
}

// Every character kept but "/", the controls and the bidi controls; a broken sequence becomes "_".
std::string SafeText(const std::string& text) {
  std::string safe;
  for (size_t at = 0; at < text.size();) {
    const size_t length = SequenceLength(text, at);
    if (length == 0) {
      safe += '_';
      // Only the one bad byte is skipped, so a good character right behind it survives: E4
      // followed by "A" gives "_A".
      ++at;
      continue;
    }
    const auto c = static_cast<unsigned char>(text[at]);
    // U+0080 to U+009F are the bytes C2 80 to C2 9F; C2 A0, the no-break space, is kept.
    const bool c1Control = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (length == 1 && (c < 0x20 || c == 0x7F)) {
      safe += ' ';
    } else if (c1Control || BidiControl(text, at, length)) {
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
    // The text must be valid UTF-8 already: a length of 0 would leave `end` in place and loop
    // forever. Stem's result is, because SafeText replaces broken bytes. With "ab" and a
    // three-byte character and room for 4, 2 + 3 exceeds 4 and "ab" is returned.
    const size_t length = SequenceLength(text, end);
    if (end + length > bytes) break;
    end += length;
  }
  return text.substr(0, end);
}

// "<artist> - <title>", or the title alone; never hidden, never empty, never read as an option.
std::string Stem(const std::string& artist, const std::string& title) {
  std::string stem = artist.empty() ? title : artist + " - " + title;
  stem = SafeText(stem);
  while (!stem.empty() && (stem[0] == '.' || stem[0] == ' ')) stem.erase(0, 1);
  // Done after the leading dots and spaces are gone, as removing them can bring a "-" to the
  // front: ". -x" ends as "_x".
  if (!stem.empty() && stem[0] == '-') stem[0] = '_';
  return stem.empty() ? "_" : stem;
}

std::string Unquote(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

// The last acceptable line wins, as each one overwrites `found`.
std::string MusicDirFromUserDirs(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_MUSIC_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = Unquote(line.substr(key.size()));
    // "$HOME" must end there or be followed by "/". "$HOME/Music" with home "/home/u" becomes
    // "/home/u/Music", while "$HOMEX/Music" stays as it is and then fails the test for an absolute
    // path.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    }
    // Only an absolute folder, and not the home folder itself: that means "none" to the desktop.
    if (!value.empty() && value[0] == '/' && value != home && value != home + "/") found = value;
  }
  return found;
}

namespace {

// Named by SONABRI_DOWNLOAD_DIR: used as it is, for scripts and tests.
std::string NamedDownloadFolder() {
  if (!EnvironmentSetsSetting("download.folder")) return "";
  const std::string named = SettingText("download.folder");
  return named[0] == '/' ? named : "";
}

// Chosen on the settings page: still held to the rules of a folder found.
std::string ChosenDownloadFolder() {
  const std::string chosen = SettingText("download.folder");
  return !chosen.empty() && chosen[0] == '/' ? chosen : "";
}

// The folder with its links followed as far as they exist, "." and ".." gone, no trailing "/".
std::string Resolved(const std::string& folder) {
  std::error_code error;
  // The download folder may not exist yet, so the existing leading part is resolved and the rest
  // is added as text. On an error only the text is tidied, and links are not followed.
  std::filesystem::path path = std::filesystem::weakly_canonical(folder, error);
  if (error) path = std::filesystem::path(folder).lexically_normal();
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Both paths come without a trailing "/". The character after the prefix has to be a "/", so
// "/home/u2" is not inside "/home/u".
bool Inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool DownloadFolderAllowed(const std::string& folder, const std::string& home) {
  if (folder.empty() || folder[0] != '/' || home.empty() || home[0] != '/') return false;
  // Both sides are resolved before they are compared, so a link in the home folder that leads to
  // /etc is judged as /etc.
  const std::string path = Resolved(folder);
  const std::string homePath = Resolved(home);
  if (path == "/" || homePath == "/" || path == homePath || !Inside(path, homePath)) return false;
  static const char* const System[] = {"/usr",  "/etc", "/bin", "/sbin", "/boot", "/dev",
                                       "/proc", "/sys", "/var", "/opt",  "/run",  "/srv"};
  // Being inside the home folder is not enough: a home such as /var/u is refused with everything
  // in it.
  for (const char* system : System) {
    if (Inside(path, system)) return false;
  }
  if (path.compare(0, 4, "/lib") == 0) return false;  // /lib, /lib32, /lib64, /libx32
  return homePath == "/root" || !Inside(path, "/root");
}

std::string UsableDownloadFolder() {
  if (!NamedDownloadFolder().empty()) return DownloadFolder();
  // Without HOME the empty text makes DownloadFolderAllowed refuse, and the result is "".
  const char* home = std::getenv("HOME");
  const std::string folder = DownloadFolder();
  return DownloadFolderAllowed(folder, home ? home : "") ? folder : "";
}

std::string DownloadFolder() {
  if (const std::string named = NamedDownloadFolder(); !named.empty()) return named;
  if (const std::string chosen = ChosenDownloadFolder(); !chosen.empty()) return chosen;
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable ? homeVariable : ".";
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const std::string config = configHome && configHome[0] == '/' ? configHome : home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs");
  std::stringstream text;
  // A file that cannot be opened leaves the text empty, which leads to the Music folder below.
  text << file.rdbuf();
  std::string music = MusicDirFromUserDirs(text.str(), home);
  if (music.empty()) music = home + "/Music";
  return music + "/Sonabri";
}

std::string DownloadFileName(const std::string& artist, const std::string& title, const std::string& ext,
                             int number) {
  const std::string tail = (number > 1 ? " (" + std::to_string(number) + ")" : "") + "." + ext;
  // The tail is taken off the limit first: " (2).mp3" is 8 bytes, so the stem gets 192. The tail
  // must stay shorter than the limit, or the unsigned subtraction wraps.
  return CutAt(Stem(artist, title), MaxDownloadNameBytes - tail.size()) + tail;
}

std::string DownloadFolderName(const std::string& name) {
  return CutAt(Stem("", name), MaxDownloadNameBytes);
}

// The id keeps two songs with the same artist and title apart, and the same song always gets the
// same name, which a resume needs.
std::string PartFileName(const std::string& artist, const std::string& title, int64_t id) {
  const std::string tail = "." + std::to_string(id) + ".part";
  return CutAt(Stem(artist, title), MaxDownloadNameBytes - tail.size()) + tail;
}

std::string AudioExtension(const std::string& contentType) {
  std::string type;
  // Parameters are dropped and ASCII letters lowered: "Audio/MPEG; x=1" is looked up as
  // "audio/mpeg" and gives "mp3".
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
  // Audio of a type not in the table is still accepted, but OpenByFormat knows no "audio" format,
  // so such a file gets no tags.
  return "audio";
}

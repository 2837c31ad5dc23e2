/*
 * Reads playlists of other players into a PlaylistRead and writes lists back as M3U8 or XSPF.
 * Reading goes from ReadPlaylistFile, which picks the format by extension and enforces the limits,
 * to ParsePlaylist, which runs the parser for that format. The parsers fill PlaylistItems and pass
 * their locations through Resolve, which also looks on the disk. Writing builds the whole text in
 * PlaylistFileText before WritePlaylistFile touches a file. No state is kept between calls.
 */
#include "service/playlist_files.h"

#include <fcntl.h>
#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 characters stay as they are.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Only the text is lowered, so a prefix with a capital letter would never match.
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

std::string Trim(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return "";
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

// Takes the length from the lead byte, adds six bits from each following byte, then checks the
// code. E6 99 B4 starts as 6, becomes 0x199 and ends as 0x6674, which is within the three-byte
// range.
bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead >> 5) == 6) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead >> 4) == 14) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead >> 3) == 30) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and beyond U+10FFFF are not UTF-8.
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by length: C0 AF decodes to 0x2F, under the 0x80 that two bytes must reach,
    // so it is refused.
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Invalid bytes become U+FFFD, so every text handed on is UTF-8.
std::string RepairedUtf8(const std::string& text) {
  if (ValidUtf8(text)) return text;
  std::string repaired;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    // Takes the longest valid piece of up to four bytes, the most one UTF-8 character needs; a
    // piece may hold several short characters. Only when a single byte fails as well does length
    // become 0. The bytes 61 FF 62 give a, U+FFFD, b, and a cut-off E6 99 gives two U+FFFD, one
    // for each byte.
    for (size_t k = 4; k >= 1; --k) {
      if (i + k <= text.size() && ValidUtf8(text.substr(i, k))) {
        length = k;
        break;
      }
      if (k == 1) length = 0;
    }
    if (length == 0) {
      repaired += "\xEF\xBF\xBD";
      ++i;
    } else {
      repaired += text.substr(i, length);
      i += length;
    }
  }
  return repaired;
}

// Strict: false at the first byte GB18030 does not take.
bool FromGb18030(const std::string& bytes, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // A two-byte GB18030 character takes at most three bytes in UTF-8 and a four-byte one at most
  // four, so twice the input is room enough for a single iconv call.
  out.assign(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* to = out.data();
  size_t toLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
  iconv_close(cd);
  // On failure out holds a partial result, which the caller must not use.
  if (rc == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - toLeft);
  return true;
}

// Cannot fail, as each Latin-1 byte equals its code point: E9 becomes C3 A9.
std::string FromLatin1(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string WithoutBom(const std::string& bytes) {
  return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A location's local file, http(s) address or neither. `uri`: the location is a URI (XSPF), so a
// relative one is percent-encoded too.
void Resolve(PlaylistItem& item, const std::string& folder, bool uri) {
  // Fills url or path, or leaves both empty for a location that cannot be played here. The parsers
  // keep the item in the list either way.
  std::string location = item.location;
  if (StartsWithNoCase(location, "http://") || StartsWithNoCase(location, "https://")) {
    item.url = location;
    return;
  }
  std::string path;
  if (StartsWithNoCase(location, "file:")) {
    std::string rest = location.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      rest = rest.substr(2);
      const size_t slash = rest.find('/');
      const std::string host = Lower(rest.substr(0, slash));
      if (slash == std::string::npos || (!host.empty() && host != "localhost")) return;
      rest = rest.substr(slash);
    }
    path = PercentDecode(rest);
    if (path.empty() || path.front() != '/') return;
  } else {
    if (location.find("://") != std::string::npos) return;  // a scheme we do not play
    // In M3U and PLS a plain name is no URI and % is an ordinary character there, so a%20b.mp3 is
    // looked up under exactly that name.
    path = uri ? PercentDecode(location) : location;
    // Made on Windows: backslashes, and a drive letter this system has no place for.
    if (path.find('\\') != std::string::npos && path.find('/') == std::string::npos) {
      for (char& c : path) {
        if (c == '\\') c = '/';
      }
    }
    // C:/Music/a.mp3 would otherwise pass for a relative name and be looked for under folder.
    if (path.size() >= 2 && path[1] == ':') return;
    if (path.empty()) return;
    if (path.front() != '/') path = folder + "/" + path;
  }
  // %00 decodes to a zero byte, where c_str() ends, so stat would test a shorter path than the one
  // stored.
  if (path.find('\0') != std::string::npos) return;
  item.path = fs::path(path).lexically_normal().string();
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts. The answer holds only for the
  // moment of reading.
  item.exists = stat(item.path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "#EXTINF:213,Artist - Title" (attributes before the comma are left).
void ReadExtinf(const std::string& line, PlaylistItem& item) {
  const std::string rest = line.substr(8);
  const size_t comma = rest.find(',');
  const std::string seconds = rest.substr(0, rest.find_first_of(" ,"));
  char* end = nullptr;
  const double value = std::strtod(seconds.c_str(), &end);
  // 213 gives 213000 and 213.5 gives 213500. A negative length such as -1, or no number, leaves
  // durationMs as it was.
  if (end != seconds.c_str() && value >= 0) item.durationMs = static_cast<int64_t>(value * 1000 + 0.5);
  if (comma == std::string::npos) return;
  const std::string shown = Trim(rest.substr(comma + 1));
  // Splits at the first separator: "A - B - C" gives artist A and title "B - C".
  const size_t dash = shown.find(" - ");
  if (dash == std::string::npos) {
    item.title = shown;
  } else {
    item.artist = Trim(shown.substr(0, dash));
    item.title = Trim(shown.substr(dash + 3));
  }
}

// Trim also takes the carriage return of a CRLF line. A line break at the very end yields no extra
// empty line, since start then equals the size.
template <typename Each>
void ForEachLine(const std::string& text, Each each) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    each(Trim(text.substr(start, end - start)));
    start = end + 1;
  }
}

void ParseM3u(const std::string& text, const std::string& folder, PlaylistRead& read) {
  // Collects what #EXTINF says until a location line completes the entry. Blank lines and other #
  // lines in between do not disturb it; data with no location after it is dropped.
  PlaylistItem next;
  ForEachLine(text, [&](const std::string& line) {
    if (line.empty()) return;
    if (line.front() == '#') {
      if (StartsWithNoCase(line, "#extinf:")) ReadExtinf(line, next);
      if (StartsWithNoCase(line, "#playlist:")) read.title = Trim(line.substr(10));
      return;
    }
    next.location = line;
    Resolve(next, folder, false);
    read.items.push_back(std::move(next));
    // A moved-from item has unspecified contents, and a title or length left in it would pass to
    // the next entry.
    next = PlaylistItem();
  });
}

void ParsePls(const std::string& text, const std::string& folder, PlaylistRead& read) {
  // Keyed by the number in FileN, TitleN and LengthN, so these may come in any order. The map then
  // yields entries by number, File2 before File10.
  std::map<long, PlaylistItem> entries;
  ForEachLine(text, [&](const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string value = Trim(line.substr(equals + 1));
    for (const char* field : {"file", "title", "length"}) {
      const size_t length = std::strlen(field);
      if (key.compare(0, length, field) != 0 || key.size() == length) continue;
      char* end = nullptr;
      const long n = std::strtol(key.c_str() + length, &end, 10);
      // Keys such as file1x or filename stop strtol before their end and are ignored.
      if (*end != '\0') return;
      PlaylistItem& item = entries[n];
      if (field[0] == 'f') item.location = value;
      if (field[0] == 't') item.title = value;
      if (field[0] == 'l') {
        const long seconds = std::strtol(value.c_str(), &end, 10);
        if (end != value.c_str() && seconds >= 0) item.durationMs = int64_t{seconds} * 1000;
      }
      return;
    }
  });
  for (auto& [n, item] : entries) {
    if (item.location.empty()) continue;
    Resolve(item, folder, false);
    read.items.push_back(std::move(item));
  }
}

// The namespace is not compared, so a file with an unusual or absent xmlns is read too.
bool Named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The element's own text and CDATA; an entity reference is left out, never expanded.
std::string TextOf(const xmlNode* node) {
  std::string text;
  for (const xmlNode* child = node->children; child; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
      text += reinterpret_cast<const char*>(child->content);
  }
  return Trim(text);
}

void ParseXspf(const std::string& bytes, const std::string& folder, PlaylistRead& read) {
  // No network, no DTD, no entity substitution: the file may come from anywhere.
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  // xmlReadMemory gives null for XML that is not well formed, and xmlFreeDoc accepts null, so both
  // failures share this exit.
  if (!root || !Named(root, "playlist")) {
    read.fault = PlaylistFault::Unreadable;
    xmlFreeDoc(doc);
    return;
  }
  for (const xmlNode* part = root->children; part; part = part->next) {
    if (Named(part, "title")) read.title = TextOf(part);
    if (!Named(part, "trackList")) continue;
    for (const xmlNode* track = part->children; track; track = track->next) {
      if (!Named(track, "track")) continue;
      PlaylistItem item;
      for (const xmlNode* field = track->children; field; field = field->next) {
        // Of several locations the first non-empty one is kept, whereas of repeated titles the
        // last one counts.
        if (Named(field, "location") && item.location.empty()) item.location = TextOf(field);
        if (Named(field, "title")) item.title = TextOf(field);
        if (Named(field, "creator")) item.artist = TextOf(field);
        if (Named(field, "album")) item.album = TextOf(field);
        if (Named(field, "duration")) {
          const std::string text = TextOf(field);
          char* end = nullptr;
          // XSPF gives milliseconds, so nothing is multiplied as it is for M3U and PLS. Text after
          // the number, as in 213s, voids it.
          const long long ms = std::strtoll(text.c_str(), &end, 10);
          if (end != text.c_str() && *end == '\0' && ms >= 0) item.durationMs = ms;
        }
      }
      if (!item.location.empty()) Resolve(item, folder, true);
      if (!item.location.empty() || !item.title.empty()) read.items.push_back(std::move(item));
    }
  }
  xmlFreeDoc(doc);
}

}  // namespace

PlaylistFormat PlaylistFormatOf(const std::string& path) {
  // extension() is empty for a name that is only a dot and a suffix, so a file called just .m3u is
  // Unknown.
  const std::string extension = Lower(fs::path(path).extension().string());
  if (extension == ".m3u") return PlaylistFormat::M3u;
  if (extension == ".m3u8") return PlaylistFormat::M3u8;
  if (extension == ".pls") return PlaylistFormat::Pls;
  if (extension == ".xspf") return PlaylistFormat::Xspf;
  return PlaylistFormat::Unknown;
}

std::string PercentDecode(const std::string& text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    // A % without two hex digits after it is copied as it stands, so "100%" and "%zz" survive. %E6
    // gives 14 * 16 + 6 = 230, the byte E6. The decoded bytes need not be valid UTF-8.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string DecodePlaylistText(const std::string& bytes, std::string& encoding) {
  const std::string text = WithoutBom(bytes);
  // The order matters. UTF-8 goes first because its check is strict, while GB18030 would accept
  // many UTF-8 texts too and turn them into wrong characters. Latin-1 goes last because it takes
  // every byte.
  if (ValidUtf8(text)) {
    encoding = "UTF-8";
    return text;
  }
  std::string converted;
  if (FromGb18030(text, converted)) {
    encoding = "GB18030";
    return converted;
  }
  encoding = "Latin-1";
  return FromLatin1(text);
}

PlaylistRead ParsePlaylist(const std::string& bytes, PlaylistFormat format, const std::string& folder) {
  PlaylistRead read;
  switch (format) {
    case PlaylistFormat::M3u:
      ParseM3u(DecodePlaylistText(bytes, read.encoding), folder, read);
      break;
    case PlaylistFormat::Pls:
      ParsePls(DecodePlaylistText(bytes, read.encoding), folder, read);
      break;
    case PlaylistFormat::M3u8:
      read.encoding = "UTF-8";
      ParseM3u(RepairedUtf8(WithoutBom(bytes)), folder, read);
      break;
    case PlaylistFormat::Xspf:
      // libxml2 gets the raw bytes, follows the encoding the file declares and hands its texts out
      // as UTF-8.
      read.encoding = "UTF-8";
      ParseXspf(bytes, folder, read);
      break;
    case PlaylistFormat::Unknown:
      read.fault = PlaylistFault::UnknownFormat;
      break;
  }
  return read;
}

PlaylistRead ReadPlaylistFile(const std::string& path) {
  PlaylistRead read;
  const PlaylistFormat format = PlaylistFormatOf(path);
  if (format == PlaylistFormat::Unknown) {
    read.fault = PlaylistFault::UnknownFormat;
    return read;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // Checks the opened descriptor rather than the name, so the file tested is the one read. A
  // directory can be opened for reading too and is turned away by S_ISREG.
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) close(fd);
    read.fault = PlaylistFault::CannotOpen;
    return read;
  }
  if (static_cast<uint64_t>(info.st_size) >= MaxPlaylistBytes) {
    close(fd);
    read.fault = PlaylistFault::TooLarge;
    return read;
  }
  // Counted while read, so a file of too many lines (or one still growing) is left unread past the limit.
  std::string bytes;
  size_t lines = 0;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      read.fault = PlaylistFault::CannotOpen;
      return read;
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) lines += chunk[i] == '\n';
    bytes.append(chunk, static_cast<size_t>(got));
    // Tested after each chunk, so bytes never holds more than the limit plus one chunk.
    if (lines >= MaxPlaylistLines || bytes.size() >= MaxPlaylistBytes) break;
  }
  close(fd);
  // A last line without a line break counts as well: two lines may have only one break between
  // them.
  if (!bytes.empty() && bytes.back() != '\n') ++lines;
  if (bytes.size() >= MaxPlaylistBytes) read.fault = PlaylistFault::TooLarge;
  if (lines >= MaxPlaylistLines) read.fault = PlaylistFault::TooManyLines;
  if (read.fault != PlaylistFault::None) return read;
  // A relative path is completed from the current directory, because Resolve puts this folder
  // before relative locations and its results must be absolute.
  const std::string folder = fs::absolute(fs::path(path)).parent_path().lexically_normal().string();
  read = ParsePlaylist(bytes, format, folder);
  if (format == PlaylistFormat::M3u || format == PlaylistFormat::Pls)
    std::fprintf(stderr, "sonabri: playlist %s read as %s\n", path.c_str(), read.encoding.c_str());
  return read;
}

namespace {

// A local path as the exported file names it: relative under its folder, else absolute.
std::string Placed(const std::string& location, const fs::path& folder) {
  if (location.empty() || location.front() != '/') return location;
  const fs::path file = fs::path(location).lexically_normal();
  const fs::path relative = file.lexically_relative(folder);
  // Under /m/lists, /m/lists/a/b.mp3 becomes a/b.mp3, while /m/b.mp3 would become ../b.mp3 and is
  // written absolute instead. Both sides must be normalised, as only their text is compared.
  if (!relative.empty() && *relative.begin() != ".." && relative.is_relative()) return relative.string();
  return file.string();
}

// Works byte by byte, so one character of three UTF-8 bytes becomes %E6%99%B4. The slash stays
// plain to keep the path's parts; a colon is encoded, so a relative name cannot look like a
// scheme. PercentDecode reverses it.
std::string UriEncoded(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                       c == '/';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0xF];
    }
  }
  return encoded;
}

std::string XmlEscaped(const std::string& text) {
  std::string escaped;
  // Repaired first, as invalid UTF-8 would make the whole document ill-formed. The bytes of
  // multi-byte characters are 0x80 or more, so they match no case and pass unchanged.
  for (const char c : RepairedUtf8(text)) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Control characters XML 1.0 refuses become spaces.
        escaped += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? ' ' : c;
    }
  }
  return escaped;
}

// One line of M3U: no line break may cut an entry in two.
std::string OneLine(const std::string& text) {
  std::string line = RepairedUtf8(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

}  // namespace

std::string PlaylistFileText(const std::string& path, const std::vector<ExportItem>& items) {
  const fs::path folder = fs::absolute(fs::path(path)).parent_path().lexically_normal();
  std::string text;
  if (PlaylistFormatOf(path) == PlaylistFormat::Xspf) {
    text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" "
        "xmlns=\"http://xspf.org/ns/0/\">\n"
        "  <trackList>\n";
    for (const ExportItem& item : items) {
      const std::string placed = Placed(item.location, folder);
      std::string location = placed;
      if (!placed.empty() && placed.front() == '/')
        location = "file://" + UriEncoded(placed);
      else if (placed.find("://") == std::string::npos)
        location = UriEncoded(placed);
      text += "    <track>\n      <location>" + XmlEscaped(location) + "</location>\n";
      if (!item.title.empty()) text += "      <title>" + XmlEscaped(item.title) + "</title>\n";
      if (!item.artist.empty()) text += "      <creator>" + XmlEscaped(item.artist) + "</creator>\n";
      if (!item.album.empty()) text += "      <album>" + XmlEscaped(item.album) + "</album>\n";
      if (item.durationMs > 0) text += "      <duration>" + std::to_string(item.durationMs) + "</duration>\n";
      text += "    </track>\n";
    }
    return text + "  </trackList>\n</playlist>\n";
  }
  text = "#EXTM3U\n";
  for (const ExportItem& item : items) {
    // Rounds to the nearest second: 213499 gives 213 and 213500 gives 214. An unknown length
    // becomes -1, which ReadExtinf ignores when the file is read back.
    const int64_t seconds = item.durationMs > 0 ? (item.durationMs + 500) / 1000 : -1;
    const std::string shown = item.artist.empty() ? item.title : item.artist + " - " + item.title;
    text += "#EXTINF:" + std::to_string(seconds) + "," + OneLine(shown) + "\n";
    text += OneLine(Placed(item.location, folder)) + "\n";
  }
  return text;
}

bool WritePlaylistFile(const std::string& path, const std::vector<ExportItem>& items, std::string& error) {
  const std::string text = PlaylistFileText(path, items);
  // Sits beside the target because rename cannot cross file systems. The process number keeps two
  // processes that write the same list apart.
  const std::string temporary = path + ".part-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t written = 0;
  // write may take only part of the text, so each round goes on where the last one stopped.
  while (written < text.size()) {
    const ssize_t put = write(fd, text.data() + written, text.size() - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    written += static_cast<size_t>(put);
  }
  // fsync comes before rename, so that after a crash the final name does not stand for data that
  // never reached the disk.
  const bool whole = written == text.size() && fsync(fd) == 0;
  // close may change errno, so the reason for a failed write or fsync is saved first.
  const int saved = errno;
  close(fd);
  // After an incomplete write rename is not tried, and an existing playlist stays as it was. The
  // error text is made before unlink, which may change errno too.
  if (!whole || rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(whole ? errno : saved);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

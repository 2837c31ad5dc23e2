/*
 * Finds a song's lyrics and translation and turns their bytes into UTF-8. Folder listings are
 * sorted lists of .lrc names, which FindLyricFiles searches by the song's stem; LyricFolders keeps
 * them so that a scan lists a folder once. FindSongLyrics ties the steps together: it finds the
 * files, reads and decodes them, and falls back to the tags for the lyric. Missing or unreadable
 * files end as empty text, not as errors.
 */
#include "library/lyric_files.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "library/song_file.h"
#include "library/tags.h"
#include "library/text.h"

namespace fs = std::filesystem;

namespace library {

namespace {

bool EndsWithLrc(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".lrc";
}

// "en", "zh", "eng", "zh-Hans", "pt_BR": a short language code.
bool IsLanguageCode(std::string_view code) {
  size_t letters = 0;
  while (letters < code.size() && std::isalpha(static_cast<unsigned char>(code[letters]))) ++letters;
  // Two or three letters, so the middle of "Song.live.lrc" is not taken for a language.
  if (letters < 2 || letters > 3) return false;
  if (letters == code.size()) return true;
  if (code[letters] != '-' && code[letters] != '_') return false;
  std::string_view region = code.substr(letters + 1);
  return region.size() >= 2 && region.size() <= 4 &&
         std::all_of(region.begin(), region.end(), [](unsigned char c) { return std::isalnum(c); });
}

std::string SignatureOf(const fs::path& file) {
  struct stat info {};
  // No file gives an empty signature, so a sidecar that appears or vanishes changes the combined
  // one.
  if (file.empty() || stat(file.c_str(), &info) != 0) return {};
  return file.filename().string() + " " + std::to_string(info.st_size) + " " +
         std::to_string(int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec) + "\n";
}

std::vector<std::string> ListLrcNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code typeError;
    // symlink_status does not follow links, so a symbolic link to an .lrc file is not listed.
    if (EndsWithLrc(name) && fs::is_regular_file(it->symlink_status(typeError)))
      names.push_back(std::move(name));
  }
  // FindLyricFiles does a binary search and relies on this order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

const std::vector<std::string>& LyricFolders::NamesIn(const fs::path& folder) {
  // Only a new entry lists the folder. References to the map's values survive later insertions, so
  // a returned list stays valid as long as this object.
  auto [it, added] = names_.try_emplace(folder.string());
  if (added) it->second = ListLrcNames(folder);
  return it->second;
}

LyricFiles FindLyricFiles(const fs::path& songPath, const std::vector<std::string>& lrcNames) {
  const std::string stem = songPath.stem().string();
  LyricFiles found;
  // In sorted order the names that begin with the stem stand together, so the walk stops at the
  // first that does not.
  for (auto it = std::lower_bound(lrcNames.begin(), lrcNames.end(), stem);
       it != lrcNames.end() && it->compare(0, stem.size(), stem) == 0; ++it) {
    std::string_view rest = std::string_view(*it).substr(stem.size());
    // For the song "Song", "Song 2.lrc" shares the prefix but belongs to another song.
    if (rest.size() < 4 || rest[0] != '.') continue;
    // ".en.lrc" has 7 characters, so 2 are taken: "en". For a bare ".lrc" the count wraps around,
    // which substr allows, and the middle goes unused.
    std::string_view middle = rest.substr(1, rest.size() - 5);  // between "<name>." and ".lrc"
    if (rest.size() == 4) {
      found.lyrics = songPath.parent_path() / *it;
    } else if (found.translation.empty() && IsLanguageCode(middle)) {
      found.translation = songPath.parent_path() / *it;
    }
  }
  found.signature = SignatureOf(found.lyrics) + SignatureOf(found.translation);
  return found;
}

LyricFiles FindLyricFiles(const fs::path& songPath) {
  return FindLyricFiles(songPath, ListLrcNames(songPath.parent_path()));
}

std::string Gb18030ToUtf8(std::string_view bytes) {
  iconv_t convert = iconv_open("UTF-8", "GB18030");
  // Without a converter, the bytes go through ValidUtf8 instead.
  if (convert == iconv_t(-1)) return ValidUtf8(bytes);
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(convert, &in, &inLeft, &outPtr, &outLeft) != size_t(-1)) break;
    if (errno == E2BIG) {
      // Resizing may move the buffer, so the write position is kept as an offset and the pointer
      // rebuilt.
      size_t used = size_t(outPtr - out.data());
      out.resize(out.size() * 2);
      outPtr = out.data() + used;
      outLeft = out.size() - used;
    } else {  // a byte GB18030 cannot take: skip it
      // A character cut off at the end of the input also lands here, so the loop still finishes.
      ++in;
      --inLeft;
    }
  }
  iconv_close(convert);
  out.resize(size_t(outPtr - out.data()));
  return out;
}

std::string ReadLyricText(const fs::path& file) {
  std::optional<std::string> bytes = file.empty() ? std::nullopt : ReadFileBeside(file, kMaxLyricFileBytes);
  if (!bytes) return {};
  std::string_view text = *bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (IsValidUtf8(text)) return std::string(text);
  // Files pieced together from several sources mix encodings line by line;
  // runs of lines that are not UTF-8 are read as GB18030 together.
  std::string out;
  size_t run = std::string_view::npos;  // where the run of GB18030 lines began
  auto endRun = [&](size_t at) {
    if (run != std::string_view::npos) out += Gb18030ToUtf8(text.substr(run, at - run));
    run = std::string_view::npos;
  };
  for (size_t from = 0; from < text.size();) {
    // The line keeps its newline. Without one, find gives npos and the minimum picks the last
    // character, so the end is the text's size.
    size_t end = std::min(text.find('\n', from), text.size() - 1) + 1;
    std::string_view line = text.substr(from, end - from);
    if (IsValidUtf8(line)) {
      // The pending run is converted before this line is added, which keeps the lines in order.
      endRun(from);
      out += line;
    } else if (run == std::string_view::npos) {
      run = from;
    }
    from = end;
  }
  endRun(text.size());
  return out;
}

SongLyrics FindSongLyrics(const Song& song) {
  LyricFiles files = FindLyricFiles(song.listedPath);
  SongLyrics lyrics;
  lyrics.lyric = Trimmed(ReadLyricText(files.lyrics));
  // A sidecar that is missing, unreadable or blank gives way to the tags.
  if (lyrics.lyric.empty()) lyrics.lyric = Trimmed(ReadTagLyrics(song));
  // A translation is read only when there is a lyric for it to accompany.
  if (!lyrics.lyric.empty()) lyrics.translation = Trimmed(ReadLyricText(files.translation));
  // Plain text travels as lines without stamps, whatever ends its lines.
  for (std::string* text : {&lyrics.lyric, &lyrics.translation})
    text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
  return lyrics;
}

}  // namespace library

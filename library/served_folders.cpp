/*
 * Turns a list of music folders into one path to serve: a lone folder is returned as it was given,
 * while several are linked into a cache folder named by a hash of their absolute paths. The
 * folders are all checked before the cache is touched, and the marker that IsFolderOfLinks looks
 * for is written only after every link is made.
 */
#include "library/served_folders.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "library/scan.h"

namespace fs = std::filesystem;

namespace library {
namespace {

constexpr char kMarker[] = ".sonabri-library-folders";

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

fs::path CacheBase() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // An unset, empty or relative XDG_CACHE_HOME is passed over in favour of .cache under HOME.
  return cache && *cache == '/' ? fs::path(cache) : fs::path(home ? home : "/tmp") / ".cache";
}

std::string LinkName(size_t index, const fs::path& folder) {
  std::string name = folder.filename().string();
  // A path that ends in a slash has an empty filename.
  if (name.empty()) name = "music";
  for (char& c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  // The number keeps folders of the same name apart: "/a/Rock" and "/b/Rock" become "1-Rock" and
  // "2-Rock". InDownloadFolder relies on this form.
  return std::to_string(index + 1) + "-" + name;
}

}  // namespace

fs::path ServedFolder(const std::vector<fs::path>& folders, std::string& error) {
  if (folders.empty()) {
    error = "no music folder";
    return {};
  }
  std::vector<fs::path> absolute;
  std::string joined;
  for (const fs::path& folder : folders) {
    if (!CanReadFolder(folder, error)) return {};
    absolute.push_back(fs::absolute(folder).lexically_normal());
    // The newline keeps different lists apart: without it, "/a" with "/b" would join to the same
    // text as "/a/b".
    joined += absolute.back().string() + '\n';
  }
  if (absolute.size() == 1) return folders[0];
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(joined)));
  // The same folders in the same order give the same path on each start, so the links made before
  // are the ones replaced.
  const fs::path root = CacheBase() / "sonabri-library" / "folders" / hash;
  std::error_code ec;
  fs::remove_all(root, ec);  // links only: remove_all does not follow them
  fs::create_directories(root, ec);
  if (ec) {
    error = "cannot make " + root.string() + ": " + ec.message();
    return {};
  }
  for (size_t i = 0; i < absolute.size(); ++i) {
    fs::create_directory_symlink(absolute[i], root / LinkName(i, absolute[i]), ec);
    if (ec) {
      error = "cannot link " + absolute[i].string() + " into " + root.string() + ": " + ec.message();
      return {};
    }
  }
  std::ofstream(root / kMarker) << joined;
  return root;
}

bool IsFolderOfLinks(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kMarker, ec);
}

}  // namespace library

/*
 * Holds the settings as one JSON object in memory, read from disk by LoadSettings and written back
 * whole on each change. The readers check the type of what they find and otherwise give the
 * fallback or skip the item; those for texts and numbers ask the environment first. The setters
 * build a JSON value and pass it to Change, which updates memory, saves, then calls the
 * subscribers. All of this shares the single object from TheSettings without a lock, so calls must
 * stay on one thread.
 */
#include "store/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <sstream>
#include <utility>

namespace {

struct EnvironmentName {
  const char* key;
  const char* variable;
};

// Every key here is read as a text, a list of texts or a number; SettingFlag and SettingNumbers do
// not consult the environment.
constexpr EnvironmentName EnvironmentNames[] = {
    {"library.folders", "SONABRI_MUSIC"},          {"download.folder", "SONABRI_DOWNLOAD_DIR"},
    {"download.minFreeMb", "SONABRI_MIN_FREE_MB"}, {"listenbrainz.url", "SONABRI_LISTENBRAINZ_URL"},
    {"subsonic.url", "SONABRI_SUBSONIC_URL"},      {"subsonic.user", "SONABRI_SUBSONIC_USER"},
};

struct Subscriber {
  SettingsListener listener;
  void* context;
};

struct Settings {
  rapidjson::Document values;
  std::string path;
  std::vector<Subscriber> subscribers;
  // A new document is null, and FindMember needs an object, so reads and changes work even before
  // a load.
  Settings() { values.SetObject(); }
};

Settings& TheSettings() {
  static Settings settings;
  return settings;
}

// An empty variable counts as unset, so it cannot be used to blank a setting from the file.
const char* EnvironmentValue(const char* key) {
  const char* name = SettingEnvironmentName(key);
  const char* value = name ? std::getenv(name) : nullptr;
  return value && *value ? value : nullptr;
}

// The pointer leads into the live document: use it at once, as a change or a load can invalidate
// it.
const rapidjson::Value* Find(const char* key) {
  const rapidjson::Document& values = TheSettings().values;
  const auto member = values.FindMember(key);
  return member == values.MemberEnd() ? nullptr : &member->value;
}

// Makes each level in turn: /home/u/.config tries /home, /home/u and then the whole path. Starting
// at 1 skips the leading slash, and a level that exists is no failure.
bool MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Renaming keeps the damaged text for the user; otherwise the next change would write over it.
void SetAside(const std::string& path, const std::string& why) {
  const std::string aside = path + ".bad-" + UtcStamp();
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    std::fprintf(stderr, "sonabri: the settings file %s %s; set aside as %s, using the defaults\n",
                 path.c_str(), why.c_str(), aside.c_str());
  } else {
    std::fprintf(stderr, "sonabri: the settings file %s %s and could not be set aside; using the defaults\n",
                 path.c_str(), why.c_str());
  }
}

// Temporary file, fsync, rename, fsync of the folder.
bool WriteAtomically(const std::string& path, const std::string& text) {
  const size_t slash = path.rfind('/');
  // A bare file name is refused, as the folder is needed both for creating it and for the sync at
  // the end.
  if (slash == std::string::npos) return false;
  const std::string folder = path.substr(0, slash);
  if (!MakeFolders(folder)) return false;
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = true;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is tried again from the same place; any other error, or a write of
    // nothing, ends the loop as a failure.
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  written = written && fsync(fd) == 0;
  // Closed even after a failed write, so the descriptor does not leak; close can itself report a
  // late write error, so its result counts.
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself survive a crash. A failure here is not reported,
  // since the new file is already in place.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool Save() {
  Settings& settings = TheSettings();
  // With no path, before a load or after a reset, the change lives in memory only and the setter
  // returns false.
  if (settings.path.empty()) return false;
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  settings.values.Accept(writer);
  return WriteAtomically(settings.path, std::string(buffer.GetString(), buffer.GetSize()) + "\n");
}

// Stores the value, writes the file, then tells every subscriber (one may leave while told).
bool Change(const char* key, rapidjson::Value value) {
  Settings& settings = TheSettings();
  auto& allocator = settings.values.GetAllocator();
  // Looked up first because AddMember does not check for duplicates and would put the same key in
  // the object twice.
  if (auto member = settings.values.FindMember(key); member != settings.values.MemberEnd()) {
    member->value = std::move(value);
  } else {
    // The key is copied into the document, so the caller's pointer need not outlive the call.
    settings.values.AddMember(rapidjson::Value(key, allocator), std::move(value), allocator);
  }
  const bool saved = Save();
  // A copy is walked because a listener may subscribe or unsubscribe while told, which would
  // invalidate iterators into the real list. One added meanwhile first hears of the next change.
  const std::vector<Subscriber> told = settings.subscribers;
  for (const Subscriber& s : told) {
    const auto& now = settings.subscribers;
    const bool still = std::any_of(now.begin(), now.end(), [&](const Subscriber& o) {
      return o.listener == s.listener && o.context == s.context;
    });
    // Reached even when saving failed, since the new value already holds in memory. A listener
    // that sets a setting enters Change again from here.
    if (still) s.listener(key, s.context);
  }
  return saved;
}

}  // namespace

std::string DefaultSettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // As XDG has it: a relative XDG_CONFIG_HOME is invalid and ignored.
  if (config && config[0] == '/') return std::string(config) + "/sonabri/settings.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/sonabri/settings.json";
  return "";
}

void LoadSettings(const std::string& path) {
  Settings& settings = TheSettings();
  // Kept before anything is read, so a missing or damaged file still gets its later changes
  // written to this path.
  settings.path = path;
  // Old values go first, so each early return below leaves the defaults. Subscribers stay, but a
  // load does not call them.
  settings.values.SetObject();
  std::ifstream file(path, std::ios::binary);
  if (!file) return;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  rapidjson::Document read;
  read.Parse(text.c_str(), text.size());
  if (read.HasParseError()) {
    SetAside(path, std::string("is not JSON (") + rapidjson::GetParseError_En(read.GetParseError()) + ")");
    return;
  }
  if (!read.IsObject()) {
    SetAside(path, "holds no settings object");
    return;
  }
  // Swapping whole documents exchanges their allocators too, so the values keep the memory they
  // live in when read is destroyed.
  settings.values.Swap(read);
}

void ResetSettings() {
  Settings& settings = TheSettings();
  settings.values.SetObject();
  settings.path.clear();
  settings.subscribers.clear();
}

std::string SettingText(const char* key, const std::string& fallback) {
  if (const char* value = EnvironmentValue(key)) return value;
  const rapidjson::Value* value = Find(key);
  return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : fallback;
}

bool SettingFlag(const char* key, bool fallback) {
  const rapidjson::Value* value = Find(key);
  return value && value->IsBool() ? value->GetBool() : fallback;
}

// The whole variable must be a number: "250" gives 250, while "250MB" gives the fallback, not the
// file's value.
double SettingNumber(const char* key, double fallback) {
  if (const char* text = EnvironmentValue(key)) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    return end != text && *end == '\0' ? number : fallback;
  }
  const rapidjson::Value* value = Find(key);
  return value && value->IsNumber() ? value->GetDouble() : fallback;
}

std::vector<std::string> SettingTexts(const char* key) {
  // The variable is one entry, never split at a separator, and it replaces the file's whole list.
  if (const char* value = EnvironmentValue(key)) return {value};
  std::vector<std::string> texts;
  const rapidjson::Value* value = Find(key);
  if (!value || !value->IsArray()) return texts;
  for (const rapidjson::Value& item : value->GetArray()) {
    if (item.IsString()) texts.emplace_back(item.GetString(), item.GetStringLength());
  }
  return texts;
}

std::vector<double> SettingNumbers(const char* key) {
  std::vector<double> numbers;
  const rapidjson::Value* value = Find(key);
  if (!value || !value->IsArray()) return numbers;
  for (const rapidjson::Value& item : value->GetArray()) {
    // Items of another type are dropped and later ones move up: [1, "x", 3] gives 1 and 3, so a
    // caller expecting a fixed count must check the size.
    if (item.IsNumber()) numbers.push_back(item.GetDouble());
  }
  return numbers;
}

bool SetSettingText(const char* key, const std::string& value) {
  // Texts are copied with the document's own allocator, because Change moves the value into that
  // document and it must live as long.
  auto& allocator = TheSettings().values.GetAllocator();
  return Change(key,
                rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator));
}

// A flag or number is held inside the JSON value itself, so no allocator is needed.
bool SetSettingFlag(const char* key, bool value) { return Change(key, rapidjson::Value(value)); }

bool SetSettingNumber(const char* key, double value) { return Change(key, rapidjson::Value(value)); }

bool SetSettingTexts(const char* key, const std::vector<std::string>& values) {
  auto& allocator = TheSettings().values.GetAllocator();
  rapidjson::Value array(rapidjson::kArrayType);
  for (const std::string& v : values) {
    array.PushBack(rapidjson::Value(v.c_str(), static_cast<rapidjson::SizeType>(v.size()), allocator),
                   allocator);
  }
  return Change(key, std::move(array));
}

bool SetSettingNumbers(const char* key, const std::vector<double>& values) {
  auto& allocator = TheSettings().values.GetAllocator();
  rapidjson::Value array(rapidjson::kArrayType);
  for (const double v : values) array.PushBack(rapidjson::Value(v), allocator);
  return Change(key, std::move(array));
}

const char* SettingEnvironmentName(const char* key) {
  for (const EnvironmentName& name : EnvironmentNames) {
    // The view makes this compare characters; two plain pointers would compare addresses.
    if (std::string_view(name.key) == key) return name.variable;
  }
  return nullptr;
}

bool EnvironmentSetsSetting(const char* key) { return EnvironmentValue(key) != nullptr; }

// The same pair added twice is told twice for each change.
void SubscribeSettings(SettingsListener listener, void* context) {
  TheSettings().subscribers.push_back({listener, context});
}

void UnsubscribeSettings(SettingsListener listener, void* context) {
  auto& subscribers = TheSettings().subscribers;
  // Removes every entry of this listener and context, so one call undoes repeated subscriptions; a
  // pair that is not there changes nothing.
  std::erase_if(subscribers,
                [&](const Subscriber& s) { return s.listener == listener && s.context == context; });
}

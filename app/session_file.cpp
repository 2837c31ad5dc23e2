/*
 * Turns a SessionRecord into JSON and back, and carries that text to and from disk.
 * ReadSessionFile drives the reading: it clears leftovers, takes the text through ReadStateFile,
 * parses it strictly, then lets a matching position file override the stored position. Both
 * writers meet in WriteStateFile; only the whole-session one passes DropPosition. No state is held
 * in memory between calls, so the files carry everything, and the keys written here must stay in
 * step with the readers that demand them.
 */
#include "app/session_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "service/json.h"

namespace {

constexpr char FolderName[] = "sonabri";
constexpr char FileName[] = "session.json";
// Indexed by the value of PlayMode, so the order must follow that enum. SessionJson writes these
// names and ReadMode looks them up; renaming one makes files that hold the old name refused.
const char* const ModeNames[PlayModeCount] = {"in-order", "list-loop", "single-loop", "shuffle"};

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;
using Value = rapidjson::Value;

// ReadSong requires every key written here, so a key dropped or renamed on one side refuses the
// whole session. Strings go out with their sizes, which keeps text after an embedded zero byte.
void WriteSong(Writer& w, const Song& song) {
  w.StartObject();
  w.Key("id"), w.Int64(song.id);
  w.Key("service"), w.String(song.service.c_str(), song.service.size());
  w.Key("title"), w.String(song.title.c_str(), song.title.size());
  w.Key("artists"), w.StartArray();
  for (const std::string& artist : song.artists) w.String(artist.c_str(), artist.size());
  w.EndArray();
  w.Key("album"), w.String(song.album.c_str(), song.album.size());
  w.Key("durationMs"), w.Int64(song.durationMs);
  w.Key("coverUrl"), w.String(song.coverUrl.c_str(), song.coverUrl.size());
  w.EndObject();
}

void WriteWindow(Writer& w, const SessionWindow& window) {
  w.StartObject();
  w.Key("x"), w.Int(window.x);
  w.Key("y"), w.Int(window.y);
  w.Key("width"), w.Int(window.width);
  w.Key("height"), w.Int(window.height);
  w.Key("maximized"), w.Bool(window.maximized);
  // Zero means no scale was kept and is left out: ReadWindow takes an absent dpi as 0 but refuses
  // a stored one that is not positive.
  if (window.dpi > 0) w.Key("dpi"), w.Int(window.dpi);
  w.EndObject();
}

void WriteMini(Writer& w, const SessionMini& mini) {
  w.StartObject();
  w.Key("on"), w.Bool(mini.on);
  // The placed flag has no key of its own; ReadMini infers it from finding both x and y.
  if (mini.placed) {
    w.Key("x"), w.Int(mini.x);
    w.Key("y"), w.Int(mini.y);
  }
  w.EndObject();
}

void WriteDeskLyrics(Writer& w, const SessionDeskLyrics& desk) {
  w.StartObject();
  w.Key("on"), w.Bool(desk.on);
  w.Key("locked"), w.Bool(desk.locked);
  w.Key("textSize"), w.Int(desk.textSize);
  if (desk.placed) {
    w.Key("x"), w.Int(desk.x);
    w.Key("y"), w.Int(desk.y);
  }
  w.EndObject();
}

// --- reading: every field checked for its type; a wrong one refuses the file ---

const Value* Member(const Value& object, const char* key) {
  // Needs an object, so callers check IsObject first. The pointer leads into the parsed document
  // and is good only while that document lives.
  auto it = object.FindMember(key);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

bool ReadInt64(const Value& object, const char* key, int64_t& out) {
  const Value* v = Member(object, key);
  // The value must be a whole number that fits: 1.5 or "12" is refused, not converted. On failure
  // the output keeps what it held, so defaults survive.
  if (!v || !v->IsInt64()) return false;
  out = v->GetInt64();
  return true;
}

bool ReadInt32(const Value& object, const char* key, int32_t& out) {
  const Value* v = Member(object, key);
  if (!v || !v->IsInt()) return false;
  out = v->GetInt();
  return true;
}

bool ReadBool(const Value& object, const char* key, bool& out) {
  const Value* v = Member(object, key);
  if (!v || !v->IsBool()) return false;
  out = v->GetBool();
  return true;
}

bool ReadString(const Value& object, const char* key, std::string& out) {
  const Value* v = Member(object, key);
  if (!v || !v->IsString()) return false;
  out.assign(v->GetString(), v->GetStringLength());
  return true;
}

// Artists are appended, so the song must come in empty. A failure can leave it half filled; the
// caller then gives up the whole record.
bool ReadSong(const Value& v, Song& song) {
  if (!v.IsObject()) return false;
  const Value* artists = Member(v, "artists");
  if (!artists || !artists->IsArray()) return false;
  for (const Value& artist : artists->GetArray()) {
    if (!artist.IsString()) return false;
    song.artists.emplace_back(artist.GetString(), artist.GetStringLength());
  }
  return ReadInt64(v, "id", song.id) && ReadString(v, "service", song.service) &&
         ReadString(v, "title", song.title) && ReadString(v, "album", song.album) &&
         ReadInt64(v, "durationMs", song.durationMs) && ReadString(v, "coverUrl", song.coverUrl);
}

bool ReadWindow(const Value* v, SessionWindow& window) {
  if (!v) return true;  // never placed: the default place
  if (!v->IsObject()) return false;
  window.known = true;
  // An absent dpi passes and stays 0; a present one must be a positive whole number.
  if (Member(*v, "dpi") && (!ReadInt32(*v, "dpi", window.dpi) || window.dpi <= 0)) return false;
  return ReadInt32(*v, "x", window.x) && ReadInt32(*v, "y", window.y) &&
         ReadInt32(*v, "width", window.width) && ReadInt32(*v, "height", window.height) &&
         ReadBool(*v, "maximized", window.maximized) && window.width > 0 && window.height > 0;
}

// Only a place is lenient: one that is not two whole numbers is the default
// place, and the rest of the session stays.
bool ReadMini(const Value* v, SessionMini& mini) {
  if (!v) return true;
  if (!v->IsObject() || !ReadBool(*v, "on", mini.on)) return false;
  mini.placed = ReadInt32(*v, "x", mini.x) && ReadInt32(*v, "y", mini.y);
  // The read stops at the first bad value, so x = 40 with a bad y would leave 40 behind. Zeroing
  // both keeps an unplaced mini player equal to one that never had a place, which SessionJson
  // compares against.
  if (!mini.placed) mini.x = mini.y = 0;
  return true;
}

// Absent in files written before the desktop lyrics: off, at the default place.
bool ReadDeskLyrics(const Value* v, SessionDeskLyrics& desk) {
  if (!v) return true;
  if (!v->IsObject()) return false;
  if (!ReadBool(*v, "on", desk.on) || !ReadBool(*v, "locked", desk.locked) ||
      !ReadInt32(*v, "textSize", desk.textSize))
    return false;
  // Neither coordinate means the default place. One without the other falls through and refuses
  // the file, stricter than ReadMini.
  if (!Member(*v, "x") && !Member(*v, "y")) return true;
  desk.placed = true;
  return ReadInt32(*v, "x", desk.x) && ReadInt32(*v, "y", desk.y);
}

bool ReadMode(const Value& root, PlayMode& mode) {
  std::string name;
  if (!ReadString(root, "mode", name)) return false;
  for (int32_t m = 0; m < PlayModeCount; ++m) {
    if (name == ModeNames[m]) {
      mode = static_cast<PlayMode>(m);
      return true;
    }
  }
  return false;
}

bool ReadQueue(const Value& root, SessionRecord& s) {
  const Value* queue = Member(root, "queue");
  if (!queue || !queue->IsArray()) return false;
  for (const Value& v : queue->GetArray()) {
    // Each song is filled in place at the end of the queue. A bad one stays there half read, which
    // is harmless because ParseSessionJson discards its local record on failure.
    if (!ReadSong(v, s.queue.emplace_back())) return false;
  }
  if (!ReadInt32(root, "current", s.current) || s.current < -1) return false;
  // The cast keeps the comparison signed; unsigned, -1 would become a huge number and fail. A
  // queue of three accepts -1 to 2, an empty queue only -1.
  return s.current < static_cast<int32_t>(s.queue.size());
}

// Whatever a file says, the numbers the strip draws stay sane.
void ClampPosition(int64_t& positionMs, int64_t& lengthMs) {
  lengthMs = std::min(lengthMs, MaxSessionLengthMs);
  positionMs = std::min(positionMs, lengthMs > 0 ? lengthMs : MaxSessionLengthMs);
}

enum class FileRead { Missing, Read, Refused };

// Only a regular file of at most MaxStateFileBytes is read: a link (which could
// lead anywhere), a folder, a FIFO or a device, or a file grown huge, would
// stall or end every start. `why` says what was refused.
FileRead ReadStateFile(const std::string& path, std::string& text, const char*& why) {
  text.clear();
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOFOLLOW makes a
  // link in the last path component fail with ELOOP. The type and size are then checked on the
  // open descriptor, so the file checked is the file read.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::Missing;
    why = errno == ELOOP ? "is a link" : "cannot be opened";
    return FileRead::Refused;
  }
  struct stat info {};
  FileRead result = FileRead::Refused;
  if (fstat(fd, &info) != 0) {
    why = "cannot be opened";
  } else if (!S_ISREG(info.st_mode)) {
    why = "is not a regular file";
  } else if (static_cast<uint64_t>(info.st_size) > MaxStateFileBytes) {
    why = "is too large";
  } else {
    // Read on past the size fstat gave, in case the file grew since, up to one byte past the cap.
    char chunk[65536];
    bool failed = false;
    while (text.size() <= MaxStateFileBytes) {
      // Asks for at least one byte while the loop runs. At exactly the cap it asks for one more:
      // end of file accepts the text, while a byte received takes it past the cap and refuses it.
      const ssize_t n = read(fd, chunk, std::min(sizeof chunk, MaxStateFileBytes + 1 - text.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      text.append(chunk, static_cast<size_t>(n));
    }
    if (failed || text.size() > MaxStateFileBytes) {
      why = failed ? "cannot be read" : "is too large";
      text.clear();
    } else {
      result = FileRead::Read;
    }
  }
  close(fd);
  return result;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

// Renames within the same folder, so the contents are kept for inspection and the path is free for
// the next write. For a link, the link itself is moved, not its target. A failed rename is only
// reported; the start goes on.
void SetAside(const std::string& path, const char* why) {
  const std::string aside = path + ".bad-" + UtcStamp();
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    std::fprintf(stderr, "sonabri: the session file %s %s; set aside as %s, starting afresh\n", path.c_str(),
                 why, aside.c_str());
  } else {
    std::fprintf(stderr, "sonabri: the session file %s %s and could not be set aside; starting afresh\n",
                 path.c_str(), why);
  }
}

bool MakeFolders(const std::string& folder) {
  // Searching from index 1 skips the leading slash. For /a/b/c the loop makes /a and /a/b, and the
  // last line makes /a/b/c. Failures in the loop are ignored, since parents usually exist; a
  // parent that is really missing shows up in the final mkdir.
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    mkdir(folder.substr(0, at).c_str(), 0700);
  }
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the next one continues from what was done. A
    // result of zero counts as failure, or the loop might never end.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A writer that ended between writing and renaming leaves its temporary file:
// once that process is gone, the file is only litter.
void RemoveLeftovers(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = path.substr(0, slash), prefix = path.substr(slash + 1) + ".tmp-";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    // Signal 0 only asks whether the process exists. For session.json.tmp-4242 the file goes only
    // if 4242 is gone; a process of another user gives EPERM and its file stays. The pid > 0 test
    // comes first because a name without digits yields 0, which kill takes as the caller's process
    // group.
    if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}

// The rename changes the folder's entry, which syncing the file does not cover. Errors are ignored
// because the new file is already in place by then.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Temporary file, fsync, rename, fsync of the folder. `before` runs just
// before the rename.
bool WriteStateFile(const std::string& path, const std::string& text, void (*before)(const std::string&)) {
  const size_t slash = path.rfind('/');
  // Also turns away a session without a path: SessionPositionPath makes "-position.json" of an
  // empty one, which has no slash.
  if (path.empty() || slash == std::string::npos) return false;
  const std::string folder = path.substr(0, slash);
  if (!MakeFolders(folder)) return false;
  // One temporary name per process: two players never write into the same one.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data must reach the disk before the rename, or a power loss could leave the real name on
  // an empty or partial file.
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  // Runs only once the temporary file is complete. Dropping the position before the rename means a
  // crash in between leaves the old session with its own stored position; dropped afterwards, a
  // stale position could override the new session.
  if (written && closed && before) before(path);
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}

// A whole session carries its own position: an older one beside it must not
// win over it at the next start.
void DropPosition(const std::string& path) { unlink(SessionPositionPath(path).c_str()); }

std::string PositionJson(const SessionRecord& s) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("version"), w.Int(SessionVersion);
  w.Key("current"), w.Int(s.current);
  // The sign test comes before the cast, which would turn -1 into a huge index. Without a current
  // song the id is 0, and TakePosition ignores such a file because current is negative.
  w.Key("songId"), w.Int64(s.current >= 0 && size_t(s.current) < s.queue.size() ? s.queue[s.current].id : 0);
  w.Key("positionMs"), w.Int64(s.positionMs);
  w.Key("lengthMs"), w.Int64(s.lengthMs);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// The position kept beside the session, when it is of the session's current
// song; anything else there is stale or damaged, and only ignored.
void TakePosition(const std::string& path, SessionRecord& s) {
  const std::string positionPath = SessionPositionPath(path);
  RemoveLeftovers(positionPath);
  std::string text;
  const char* why = nullptr;
  if (ReadStateFile(positionPath, text, why) != FileRead::Read) return;
  rapidjson::Document root;
  int32_t version = 0, current = -1;
  int64_t songId = 0, positionMs = 0, lengthMs = 0;
  const bool read = ParseJson(text, root) && root.IsObject() && ReadInt32(root, "version", version) &&
                    version == SessionVersion && ReadInt32(root, "current", current) &&
                    ReadInt64(root, "songId", songId) && ReadInt64(root, "positionMs", positionMs) &&
                    ReadInt64(root, "lengthMs", lengthMs) && positionMs >= 0 && lengthMs >= 0;
  // Index and id must both match: the index alone could name another song after the queue changed,
  // the id alone another copy of the same song. Testing current >= 0 before indexing matters
  // because both sides may be -1; ReadQueue has already checked the upper end.
  if (read && current == s.current && current >= 0 && songId == s.queue[current].id) {
    ClampPosition(positionMs, lengthMs);
    s.positionMs = positionMs, s.lengthMs = lengthMs;
  }
}

}  // namespace

std::string SessionPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // As XDG has it: a relative XDG_STATE_HOME is invalid and ignored.
  if (state && state[0] == '/') return std::string(state) + "/" + FolderName + "/" + FileName;
  if (home && home[0] == '/') return std::string(home) + "/.local/state/" + FolderName + "/" + FileName;
  return "";
}

std::string SessionJson(const SessionRecord& s) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("version"), w.Int(SessionVersion);
  // A volume of -1 is left out along with muted, since ParseSessionJson refuses a negative level
  // and reads muted only beside a volume.
  if (s.volume >= 0) {
    w.Key("volume"), w.Int(s.volume);
    w.Key("muted"), w.Bool(s.muted);
  }
  w.Key("mode"), w.String(ModeNames[static_cast<int32_t>(s.mode)]);
  w.Key("queue"), w.StartArray();
  for (const Song& song : s.queue) WriteSong(w, song);
  w.EndArray();
  w.Key("current"), w.Int(s.current);
  w.Key("positionMs"), w.Int64(s.positionMs);
  w.Key("lengthMs"), w.Int64(s.lengthMs);
  if (s.window.known) w.Key("window"), WriteWindow(w, s.window);
  if (s.mini != SessionMini{}) w.Key("mini"), WriteMini(w, s.mini);
  w.Key("deskLyrics"), WriteDeskLyrics(w, s.deskLyrics);
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool ParseSessionJson(const std::string& text, SessionRecord& out) {
  rapidjson::Document root;
  if (!ParseJson(text, root) || !root.IsObject()) return false;
  int32_t version = 0;
  if (!ReadInt32(root, "version", version) || version != SessionVersion) return false;
  // Everything is read into a local record and moved out only at the end, so a refused text leaves
  // the caller's record as it was.
  SessionRecord s;
  if (Member(root, "volume")) {
    if (!ReadInt32(root, "volume", s.volume) || s.volume < 0 || s.volume > 1000) return false;
    if (!ReadBool(root, "muted", s.muted)) return false;
  }
  if (!ReadMode(root, s.mode) || !ReadQueue(root, s)) return false;
  if (!ReadInt64(root, "positionMs", s.positionMs) || !ReadInt64(root, "lengthMs", s.lengthMs)) return false;
  // Must come before ClampPosition, which limits only from above.
  if (s.positionMs < 0 || s.lengthMs < 0) return false;
  ClampPosition(s.positionMs, s.lengthMs);
  if (!ReadWindow(Member(root, "window"), s.window)) return false;
  if (!ReadMini(Member(root, "mini"), s.mini)) return false;
  if (!ReadDeskLyrics(Member(root, "deskLyrics"), s.deskLyrics)) return false;
  out = std::move(s);
  return true;
}

SessionRecord ReadSessionFile(const std::string& path) {
  SessionRecord session;
  if (path.empty()) return session;
  RemoveLeftovers(path);
  std::string text;
  const char* why = "cannot be read";
  const FileRead read = ReadStateFile(path, text, why);
  if (read == FileRead::Missing) return session;
  if (read == FileRead::Refused) {
    SetAside(path, why);
    return SessionRecord{};
  }
  if (!ParseSessionJson(text, session)) {
    SetAside(path, "cannot be read");
    return SessionRecord{};
  }
  // Comes last because it needs the parsed queue and current index. On the earlier returns the
  // position file is not consulted, so it can never bring back a song without its session.
  TakePosition(path, session);
  return session;
}

bool WriteSessionFile(const std::string& path, const SessionRecord& session) {
  return WriteStateFile(path, SessionJson(session), DropPosition);
}

std::string SessionPositionPath(const std::string& path) {
  // /s/session.json becomes /s/session-position.json. Its temporary files therefore start with a
  // different prefix, and RemoveLeftovers has to run for each of the two paths.
  const size_t dot = path.rfind(".json");
  return (dot == std::string::npos ? path : path.substr(0, dot)) + "-position.json";
}

bool WriteSessionPosition(const std::string& path, const SessionRecord& session) {
  // No step before the rename: the session file stays as it is, and this newer position overrides
  // the one inside it at the next read.
  return WriteStateFile(SessionPositionPath(path), PositionJson(session), nullptr);
}

// The session file on a real temporary folder: what is written reads back
// the same; a file that cannot be read is set aside; two writers at once and
// a writer killed between writing and renaming never leave a damaged file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/session_file.h"
#include "service/json.h"

namespace {

namespace fs = std::filesystem;

// Seconds on the monotonic clock (<chrono> does not compile to GBK).
double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class SessionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-session-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    path_ = SessionPath();
  }
  void TearDown() override { fs::remove_all(root_); }

  static SessionRecord Sample(int songs, int64_t firstId = 3000000042) {
    SessionRecord s;
    s.volume = 620;
    s.muted = true;
    s.mode = PlayMode::Shuffle;
    for (int k = 0; k < songs; ++k) {
      Song song;
      song.id = firstId + k;
      song.service = "127.0.0.1:4917";
      song.title = Utf8(u8"夜曲 \"第") + std::to_string(k) + Utf8(u8"首\"\\");
      song.artists = {Utf8(u8"周杰伦"), "Lang Lang"};
      song.album = Utf8(u8"十一月的萧邦");
      song.durationMs = 226000 + k;
      song.coverUrl = "http://127.0.0.1:4917/cover/" + std::to_string(k) + ".jpg";
      s.queue.push_back(song);
    }
    s.current = songs > 1 ? 1 : songs - 1;
    s.positionMs = 61500;
    s.lengthMs = 226000;
    s.window =
        SessionWindow{.known = true, .x = -40, .y = 25, .width = 1200, .height = 800, .maximized = true};
    s.deskLyrics =
        SessionDeskLyrics{.on = true, .locked = true, .placed = true, .x = -12, .y = 900, .textSize = 44};
    return s;
  }

  static std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteText(const std::string& text) {
    fs::create_directories(fs::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }
  std::vector<fs::path> FolderFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path()))
      files.push_back(entry.path());
    return files;
  }

  fs::path root_;
  std::string path_;
};

TEST_F(SessionFileTest, LivesInTheStateFolder) {
  EXPECT_EQ(path_, (root_ / "state/sonabri/session.json").string());
  setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(SessionPath(), (root_ / "home/.local/state/sonabri/session.json").string())
      << "a relative XDG_STATE_HOME is to be ignored";
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(SessionPath(), (root_ / "home/.local/state/sonabri/session.json").string());
  unsetenv("HOME");
  EXPECT_EQ(SessionPath(), "");
}

TEST_F(SessionFileTest, WhatIsWrittenReadsBackTheSame) {
  SessionRecord mini = Sample(1);
  mini.mini = SessionMini{.on = true, .placed = true, .x = -120, .y = 700};
  SessionRecord miniUnplaced = Sample(1);
  miniUnplaced.mini = SessionMini{.on = true};
  SessionRecord scaled = Sample(1);
  scaled.window.dpi = 144;
  for (const SessionRecord& s : {Sample(12), Sample(1), SessionRecord{}, mini, miniUnplaced, scaled}) {
    ASSERT_TRUE(WriteSessionFile(path_, s));
    EXPECT_EQ(ReadSessionFile(path_), s) << ReadText(path_);
  }
  const std::string text = ReadText(path_);
  EXPECT_NE(text.find("\"version\":1"), std::string::npos) << text;
  EXPECT_EQ(FolderFiles().size(), 1u) << "only the session file is left in the folder";
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::others_read, fs::perms::none);
}

// Files written before the desktop lyrics existed read as lyrics off at the
// default place; a place is kept only when the user gave one.
TEST_F(SessionFileTest, DesktopLyricsAbsentOrUnplacedReadAsWritten) {
  SessionRecord s = Sample(1);
  std::string text = SessionJson(s);
  const size_t from = text.find(",\"deskLyrics\"");
  ASSERT_NE(from, std::string::npos) << text;
  text.erase(from, text.find('}', from) + 1 - from);
  SessionRecord read;
  ASSERT_TRUE(ParseSessionJson(text, read)) << text;
  EXPECT_EQ(read.deskLyrics, SessionDeskLyrics{});
  s.deskLyrics = SessionDeskLyrics{.on = true, .textSize = 20};
  ASSERT_TRUE(ParseSessionJson(SessionJson(s), read));
  EXPECT_EQ(read.deskLyrics, s.deskLyrics);
  EXPECT_EQ(SessionJson(s).find("\"x\":0"), std::string::npos) << "an unplaced window wrote a place";
}

// Each kind of unreadable file is renamed <name>.bad-<UTC time>, kept as it
// was, with one line on stderr; the start is fresh.
TEST_F(SessionFileTest, AFileThatCannotBeReadIsSetAside) {
  std::string good = SessionJson(Sample(2));
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"not JSON", "volume=5\n"},
      {"another program's JSON", "{\"recent\":[1,2,3]}"},
      {"a newer version", replaced("\"version\":1", "\"version\":2")},
      {"a mistyped field", replaced("\"volume\":620", "\"volume\":\"620\"")},
      {"a current song outside the queue", replaced("\"current\":1", "\"current\":2")},
      {"an unknown mode", replaced("\"shuffle\"", "\"sideways\"")},
      {"desktop lyrics not an object", replaced("\"deskLyrics\":{", "\"deskLyrics\":[],\"x\":{")},
      {"desktop lyrics' place half given", replaced("\"x\":-12,", "")},
      {"a mistyped text size", replaced("\"textSize\":44", "\"textSize\":true")},
      {"invalid UTF-8", replaced(Utf8(u8"周"), "\xff\xfe")},
      {"two values", good + good},
  };
  for (const Case& c : cases) {
    fs::remove_all(fs::path(path_).parent_path());
    WriteText(c.text);
    testing::internal::CaptureStderr();
    const SessionRecord read = ReadSessionFile(path_);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, SessionRecord{}) << c.what << ": not a fresh start";
    EXPECT_FALSE(fs::exists(path_)) << c.what << ": left in place";
    const auto files = FolderFiles();
    ASSERT_EQ(files.size(), 1u) << c.what;
    const std::string aside = files[0].filename().string();
    EXPECT_EQ(aside.rfind("session.json.bad-", 0), 0u) << c.what << ": " << aside;
    EXPECT_EQ(aside.size(), std::string("session.json.bad-20261215T155200Z").size()) << aside;
    EXPECT_EQ(aside.back(), 'Z') << "a UTC time";
    EXPECT_EQ(ReadText(files[0]), c.text) << c.what << ": the set-aside file was changed";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    EXPECT_NE(err.find(aside), std::string::npos) << err;
  }
}

// Nesting: deep enough to overflow a recursive parser's stack, or just past
// what any reader needs, is refused and set aside like any damaged file; up
// to the limit the session reads.
TEST_F(SessionFileTest, NestingBeyondTheLimitIsSetAside) {
  const std::string good = SessionJson(Sample(2));
  const size_t end = good.rfind('}');
  auto nested = [&](int arrays) {
    return good.substr(0, end) + ",\"x\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
  };
  struct Case {
    int arrays;  // under the root object
    bool readable;
  } cases[] = {{MaxJsonDepth - 1, true}, {MaxJsonDepth, false}, {1000000, false}};
  for (const Case& c : cases) {
    fs::remove_all(fs::path(path_).parent_path());
    WriteText(nested(c.arrays));
    testing::internal::CaptureStderr();
    const SessionRecord read = ReadSessionFile(path_);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, c.readable ? Sample(2) : SessionRecord{}) << c.arrays << " deep";
    EXPECT_EQ(fs::exists(path_), c.readable) << c.arrays << " deep";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.readable ? 0 : 1) << err;
  }
}

// What stands at the file's name but is no plain file of a sane size: a
// folder, a FIFO, a link (to a device, or to a good session elsewhere), a
// file too large. Each is set aside, itself and untouched, with one line on
// stderr, and the start is fresh; nothing stalls or ends the program.
TEST_F(SessionFileTest, WhatIsNotAPlainFileOfASaneSizeIsSetAside) {
  const fs::path elsewhere = root_ / "elsewhere.json";
  std::ofstream(elsewhere, std::ios::binary) << SessionJson(Sample(2));
  std::string huge = SessionJson(Sample(2));
  huge.insert(huge.size() - 2, MaxStateFileBytes, ' ');  // valid JSON, only too long
  struct Case {
    const char* what;
    std::function<void()> make;
    fs::file_type type;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(path_); }, fs::file_type::directory},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path_); }, fs::file_type::symlink},
      {"a link out of the folder", [&] { fs::create_symlink(elsewhere, path_); }, fs::file_type::symlink},
      {"a file too large", [&] { WriteText(huge); }, fs::file_type::regular},
  };
  for (const Case& c : cases) {
    fs::remove_all(fs::path(path_).parent_path());
    fs::create_directories(fs::path(path_).parent_path());
    c.make();
    testing::internal::CaptureStderr();
    const SessionRecord read = ReadSessionFile(path_);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, SessionRecord{}) << c.what << ": not a fresh start";
    EXPECT_EQ(fs::symlink_status(path_).type(), fs::file_type::not_found) << c.what << ": left in place";
    const auto files = FolderFiles();
    ASSERT_EQ(files.size(), 1u) << c.what;
    EXPECT_EQ(files[0].filename().string().rfind("session.json.bad-", 0), 0u) << c.what;
    EXPECT_EQ(fs::symlink_status(files[0]).type(), c.type) << c.what << ": not the same thing set aside";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
  }
  EXPECT_EQ(ReadText(elsewhere), SessionJson(Sample(2))) << "the linked file was changed";
}

// The mini player's place alone may be nonsense: the default place, and the
// rest of the session kept. Whether it was on must be a yes or no.
TEST_F(SessionFileTest, AMiniPlaceThatIsNotTwoWholeNumbersIsTheDefaultPlace) {
  const std::string good = SessionJson(Sample(2));
  const size_t end = good.rfind('}');
  struct Case {
    const char* mini;
    bool readable, on;
  } cases[] = {
      {"{\"on\":true,\"x\":\"left\",\"y\":40}", true, true},
      {"{\"on\":true,\"x\":1.5,\"y\":40}", true, true},
      {"{\"on\":false,\"x\":10}", true, false},
      {"{\"on\":true,\"x\":99999999999,\"y\":0}", true, true},
      {"{\"on\":true,\"x\":null,\"y\":[]}", true, true},
      {"{\"on\":\"yes\",\"x\":1,\"y\":2}", false, false},
      {"[1,2]", false, false},
  };
  for (const Case& c : cases) {
    SessionRecord read;
    const std::string text = good.substr(0, end) + ",\"mini\":" + c.mini + "}";
    ASSERT_EQ(ParseSessionJson(text, read), c.readable) << c.mini;
    if (!c.readable) continue;
    EXPECT_EQ(read.mini, (SessionMini{.on = c.on})) << c.mini;
    SessionRecord expected = Sample(2);
    expected.mini = read.mini;
    EXPECT_EQ(read, expected) << c.mini << ": the rest of the session was not kept";
  }
}

// A position and length are taken within sane bounds, whatever the file says:
// the strip's arithmetic and a seek never see INT64_MAX.
TEST_F(SessionFileTest, PositionsAndLengthsAreReadWithinSaneBounds) {
  struct Case {
    int64_t position, length, wantPosition, wantLength;
  } cases[] = {
      {61500, 226000, 61500, 226000},
      {INT64_MAX, INT64_MAX, MaxSessionLengthMs, MaxSessionLengthMs},
      {INT64_MAX, 0, MaxSessionLengthMs, 0},  // no length known yet
      {500000, 226000, 226000, 226000},
  };
  for (const Case& c : cases) {
    SessionRecord s = Sample(2);
    s.positionMs = c.position, s.lengthMs = c.length;
    SessionRecord read;
    ASSERT_TRUE(ParseSessionJson(SessionJson(s), read)) << c.position;
    EXPECT_EQ(read.positionMs, c.wantPosition) << c.position << " of " << c.length;
    EXPECT_EQ(read.lengthMs, c.wantLength) << c.position << " of " << c.length;
    // The same through the small position file.
    ASSERT_TRUE(WriteSessionFile(path_, Sample(2)));
    ASSERT_TRUE(WriteSessionPosition(path_, s));
    read = ReadSessionFile(path_);
    EXPECT_EQ(read.positionMs, c.wantPosition) << c.position << " of " << c.length << " beside";
    EXPECT_EQ(read.lengthMs, c.wantLength) << c.position << " of " << c.length << " beside";
  }
}

// While a song plays only its position moves: it is written beside the
// session, whose file stays untouched, and read back with it; a whole session
// written later wins over it, and a position of another song is not taken.
TEST_F(SessionFileTest, ThePositionAloneLeavesTheSessionFileUntouched) {
  const SessionRecord whole = Sample(500);
  ASSERT_TRUE(WriteSessionFile(path_, whole));
  const std::string text = ReadText(path_);
  struct stat before {};
  ASSERT_EQ(stat(path_.c_str(), &before), 0);

  SessionRecord moved = whole;
  moved.positionMs = 120000;
  ASSERT_TRUE(WriteSessionPosition(path_, moved));
  struct stat after {};
  ASSERT_EQ(stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the session file was written again";
  EXPECT_TRUE(ReadText(path_) == text) << "the session file's text changed";
  EXPECT_LT(fs::file_size(SessionPositionPath(path_)), 200u);
  EXPECT_EQ(ReadSessionFile(path_), moved);

  SessionRecord later = whole;
  later.positionMs = 90000;
  ASSERT_TRUE(WriteSessionFile(path_, later));
  EXPECT_EQ(ReadSessionFile(path_), later) << "an older position beside won over the whole session";

  SessionRecord otherSong = whole;
  otherSong.current = 7, otherSong.positionMs = 5000;
  ASSERT_TRUE(WriteSessionPosition(path_, otherSong));
  EXPECT_EQ(ReadSessionFile(path_), later) << "the position of another song was taken";

  // Files from before the position file read as they were; a damaged one is only dropped.
  ASSERT_TRUE(WriteSessionFile(path_, later));
  std::ofstream(SessionPositionPath(path_)) << "{\"version\":1,\"current\":";
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSessionFile(path_), later);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(SessionFileTest, AMissingFileIsAQuietFreshStart) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSessionFile(path_), SessionRecord{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A process that writes `session` over and over until killed; killed and
// reaped at the latest when the test ends, also by a failed assertion.
struct Writer {
  pid_t pid;
  Writer(const std::string& path, const SessionRecord& session) : pid(fork()) {
    if (pid == 0) {
      for (;;) WriteSessionFile(path, session);
    }
  }
  ~Writer() { Kill(); }
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
  }
};

// Two players writing at once: every read in between finds one whole session
// of one of them, never a mix or a torn file.
TEST_F(SessionFileTest, TwoWritersAtOnceNeverLeaveADamagedFile) {
  const SessionRecord a = Sample(30), b = Sample(3, 77);
  ASSERT_TRUE(WriteSessionFile(path_, a));
  Writer first(path_, a), second(path_, b);
  int reads = 0, ofA = 0, ofB = 0;
  const double end = Now() + 2;
  while (Now() < end) {
    SessionRecord read;
    ASSERT_TRUE(ParseSessionJson(ReadText(path_), read)) << "a damaged file after " << reads << " reads";
    ofA += read == a, ofB += read == b;
    ++reads;
  }
  first.Kill(), second.Kill();
  EXPECT_EQ(ofA + ofB, reads) << "a read that was neither writer's session";
  EXPECT_GT(ofB, 0) << "the second writer never got through";
  SessionRecord last;
  EXPECT_TRUE(ParseSessionJson(ReadText(path_), last));
}

// A writer killed at any point, also between writing and renaming: the file
// is the old session or the new one, and its leftover is cleared at the next
// read once that process is gone.
TEST_F(SessionFileTest, AWriterKilledBeforeItsRenameLeavesTheOldFile) {
  const SessionRecord before = Sample(2), after = Sample(31, 500);
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(WriteSessionFile(path_, before));
    Writer writer(path_, after);
    const fs::path leftover = path_ + ".tmp-" + std::to_string(writer.pid);
    const double deadline = Now() + 10;
    while (!fs::exists(leftover) && Now() < deadline) sched_yield();
    ASSERT_TRUE(fs::exists(leftover)) << "the writer never made its temporary file";
    writer.Kill();
    SessionRecord read;
    ASSERT_TRUE(ParseSessionJson(ReadText(path_), read)) << "round " << round << ": a damaged file";
    EXPECT_TRUE(read == before || read == after) << "round " << round;
    EXPECT_EQ(ReadSessionFile(path_), read);
    EXPECT_FALSE(fs::exists(leftover)) << "round " << round << ": the dead writer's file is left";
  }
  // The same by hand: a half-written temporary file of a process that is gone.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string half = SessionJson(after).substr(0, 100);
  std::ofstream(path_ + ".tmp-" + std::to_string(gone)) << half;
  EXPECT_EQ(ReadSessionFile(path_), ReadSessionFile(path_));
  EXPECT_EQ(FolderFiles().size(), 1u);
}

}  // namespace

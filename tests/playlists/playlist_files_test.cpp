// Playlist files read and written on real files in a temporary folder: what
// an import would match against, and what another player would read back.
#include "service/playlist_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Feeds lists in several formats and encodings to ReadPlaylistFile, and lists made by
// WritePlaylistFile back to the same reader. Import cases are tables: the fixture writes the bytes
// into its lists/ folder, the reader turns them into items, and the items are compared with plain
// expected values. Separate tests hold the reader to its limits and to ignoring XML entities, and
// the writer to leaving no partial file. Paths are built from the fixture's dir, which exists
// between SetUp and TearDown, so tables name files relative to it or with a "$".
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// UTF-8 text in another encoding, through iconv (not the code under test's own path).
std::string Encoded(const std::string& utf8, const char* encoding) {
  // iconv_open takes the target encoding first and the source second.
  iconv_t cd = iconv_open(encoding, "UTF-8");
  // Four output bytes per input byte plus eight leaves room for the longest GB18030 forms, so a
  // single iconv call is enough. "晴天" is 6 bytes in UTF-8, which gives a buffer of 32.
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* to = out.data();
  size_t toLeft = out.size();
  // iconv advances both pointers and counts both sizes down as it goes. It returns (size_t)-1 when
  // a character has no form in the target encoding, which would make the test's own input wrong.
  const size_t rc = iconv(cd, &in, &inLeft, &to, &toLeft);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<size_t>(-1)) << "the fixture itself must be encodable in " << encoding;
  // What is left unused is cut off: "晴天" in GBK fills 4 of the 32 bytes, toLeft is 28, and 4
  // remain.
  out.resize(out.size() - toLeft);
  return out;
}

// The stream closes, and so flushes, on return, which lets the reader open the file at once.
// Binary mode keeps "\r\n" and non-UTF-8 bytes as given. The folder must already exist.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The framework builds a new fixture for each test, so no test sees another's files.
class PlaylistFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/sonabri-playlist-files-XXXXXX";
    dir = mkdtemp(pattern);
    setenv("HOME", dir.c_str(), 1);
    fs::create_directories(dir + "/music/sub");
    fs::create_directories(dir + "/lists");
    // Three bytes will do, since the tests ask whether a song file is there and take titles from
    // the list. The first path-only case expects an empty title for a file that exists.
    for (const std::string& name : {U8(u8"晴天.mp3"), U8(u8"Café.mp3"), U8(u8"sub/夜曲 1.mp3")})
      WriteBytes(dir + "/music/" + name, "ID3");
  }
  // Runs after a failed ASSERT too, so a failing case leaves no folder behind.
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

// What one item came to: a path relative to the temporary folder, or the address.
struct Expected {
  std::string where;  // "music/晴天.mp3", "http://...", or "" for neither
  bool exists;
  std::string title, artist;
  // -1 when the list states no length; otherwise milliseconds, so "#EXTINF:269" becomes 269000.
  int64_t durationMs;
};

struct ImportCase {
  const char* name;
  const char* file;   // in lists/
  std::string bytes;  // "$" stands for the temporary folder
  // The name the reader reports, which may differ from the one the bytes were made with: GBK input
  // is reported as GB18030, ISO-8859-1 as Latin-1.
  const char* encoding;
  std::vector<Expected> items;
};

TEST_F(PlaylistFilesTest, ImportsEveryFormatAndEncoding) {
  // "../music" resolves against the list's own folder, lists/, and not against the working
  // directory.
  const std::string sunny = U8(u8"#EXTM3U\n#EXTINF:269,周杰伦 - 晴天\n../music/晴天.mp3\n");
  // In ISO-8859-1 the é is the single byte E9, followed here by a space, a line end or a dot. That
  // is neither valid UTF-8 nor a GB18030 sequence, so Latin-1 is the one reading left among the
  // encodings in the table.
  const std::string cafe = U8(u8"#EXTINF:5,Café Tacvba - Café\n../music/Café.mp3\n");
  const Expected sunnyItem{U8(u8"music/晴天.mp3"), true, U8(u8"晴天"), U8(u8"周杰伦"), 269000};
  const ImportCase cases[] = {
      {"UTF-8 .m3u", "a.m3u", sunny, "UTF-8", {sunnyItem}},
      {"GBK .m3u", "b.m3u", Encoded(sunny, "GBK"), "GB18030", {sunnyItem}},
      {"GB18030 .m3u beyond GBK",
       "c.m3u",
       Encoded(U8(u8"#EXTINF:1,𠀀 - 晴天\n../music/晴天.mp3\n"), "GB18030"),
       "GB18030",
       {{U8(u8"music/晴天.mp3"), true, U8(u8"晴天"), U8(u8"𠀀"), 1000}}},
      {"Latin-1 .m3u",
       "d.m3u",
       Encoded(cafe, "ISO-8859-1"),
       "Latin-1",
       {{U8(u8"music/Café.mp3"), true, U8(u8"Café"), U8(u8"Café Tacvba"), 5000}}},
      {"a byte-order mark is no location", "e.m3u", "\xEF\xBB\xBF" + sunny, "UTF-8", {sunnyItem}},
      {".m3u8 with a mark and CRLF",
       "f.m3u8",
       "\xEF\xBB\xBF#EXTM3U\r\n$/music/sub/%E5%A4%9C.mp3\r\n",
       "UTF-8",
       {{"music/sub/%E5%A4%9C.mp3", false, "", "", -1}}},
      {"absolute, relative and a missing file kept",
       "g.m3u",
       U8(u8"$/music/sub/夜曲 1.mp3\nsub/none.mp3\n../music/./sub/../晴天.mp3\n"),
       "UTF-8",
       {{U8(u8"music/sub/夜曲 1.mp3"), true, "", "", -1},
        {"lists/sub/none.mp3", false, "", "", -1},
        {U8(u8"music/晴天.mp3"), true, "", "", -1}}},
      {"file:// addresses decoded",
       "h.m3u",
       "file://$/music/sub/%E5%A4%9C%E6%9B%B2%201.mp3\nfile://localhost$/music/%E6%99%B4%E5%A4%A9.mp3\n"
       "file://elsewhere/music/x.mp3\n",
       "UTF-8",
       {{U8(u8"music/sub/夜曲 1.mp3"), true, "", "", -1},
        {U8(u8"music/晴天.mp3"), true, "", "", -1},
        {"", false, "", "", -1}}},
      {"streams and duplicates",
       "i.m3u",
       "http://radio.example/a.mp3\n../music/Caf%C3%A9.mp3\n" +
           U8(u8"../music/晴天.mp3\n../music/晴天.mp3\n"),
       "UTF-8",
       {{"http://radio.example/a.mp3", false, "", "", -1},
        {"music/Caf%C3%A9.mp3", false, "", "", -1},
        {U8(u8"music/晴天.mp3"), true, "", "", -1},
        {U8(u8"music/晴天.mp3"), true, "", "", -1}}},
      {"made on Windows",
       "j.m3u",
       Encoded(U8(u8"..\\music\\晴天.mp3\nC:\\Music\\x.mp3\n"), "GBK"),
       "GB18030",
       {{U8(u8"music/晴天.mp3"), true, "", "", -1}, {"", false, "", "", -1}}},
      {"PLS in its numbers' order",
       "k.pls",
       Encoded(U8(u8"[playlist]\nFile2=../music/Café.mp3\nTitle2=Café\nFile1=../music/晴天.mp3\nTitle1=晴天\n"
                  u8"Length1=269\nNumberOfEntries=2\nVersion=2\n"),
               "GB18030"),
       "GB18030",
       {{U8(u8"music/晴天.mp3"), true, U8(u8"晴天"), "", 269000},
        {U8(u8"music/Café.mp3"), true, U8(u8"Café"), "", -1}}},
      {"XSPF with a title, a track list and a relative location",
       "l.xspf",
       U8(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" "
          u8"xmlns=\"http://xspf.org/ns/0/\">\n"
          u8"  <title>我的歌</title>\n  <trackList>\n    <track>\n"
          u8"      <location>../music/sub/%E5%A4%9C%E6%9B%B2%201.mp3</location>\n"
          u8"      <title>夜曲</title><creator>周杰伦</creator><album>十一月的萧邦</album>\n"
          u8"      <duration>226000</duration>\n    </track>\n    <track>\n"
          u8"      <location>file://$/music/Caf%C3%A9.mp3</location>\n      <title>Caf&#233; &amp; "
          u8"co</title>\n"
          u8"    </track>\n    <track><location>http://radio.example/x</location></track>\n"
          u8"    <track><title>只有名字</title><creator>某人</creator></track>\n  "
          u8"</trackList>\n</playlist>\n"),
       "UTF-8",
       {{U8(u8"music/sub/夜曲 1.mp3"), true, U8(u8"夜曲"), U8(u8"周杰伦"), 226000},
        {U8(u8"music/Café.mp3"), true, U8(u8"Café & co"), "", -1},
        {"http://radio.example/x", false, "", "", -1},
        {"", false, U8(u8"只有名字"), U8(u8"某人"), -1}}},
  };
  for (const ImportCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::string bytes = test.bytes;
    // Each pass searches from the start, and it ends because the folder's name holds no "$".
    // Replacing after the encoding step is fine, as the byte 0x24 is no part of a multi-byte
    // character in the encodings used.
    for (size_t at; (at = bytes.find('$')) != std::string::npos;) bytes.replace(at, 1, dir);
    const std::string file = dir + "/lists/" + test.file;
    WriteBytes(file, bytes);
    const PlaylistRead read = ReadPlaylistFile(file);
    ASSERT_EQ(read.fault, PlaylistFault::None);
    EXPECT_EQ(read.encoding, test.encoding);
    // ASSERT, because the loop below indexes both lists by the same i.
    ASSERT_EQ(read.items.size(), test.items.size());
    for (size_t i = 0; i < test.items.size(); ++i) {
      SCOPED_TRACE(i);
      const PlaylistItem& item = read.items[i];
      const Expected& expected = test.items[i];
      // An item must have something to show. The XSPF track without a location passes through its
      // title "只有名字".
      EXPECT_FALSE(item.location.empty() && item.title.empty());
      // rfind with position 0 can match at the start alone, so this is a prefix test.
      if (expected.where.rfind("http", 0) == 0) {
        EXPECT_EQ(item.url, expected.where);
        EXPECT_EQ(item.path, "");
      } else {
        EXPECT_EQ(item.path, expected.where.empty() ? "" : dir + "/" + expected.where);
      }
      EXPECT_EQ(item.exists, expected.exists);
      EXPECT_EQ(item.title, expected.title);
      EXPECT_EQ(item.artist, expected.artist);
      EXPECT_EQ(item.durationMs, expected.durationMs);
    }
  }
}

// The title refers to an external entity that names secret.txt, and to b, whose ten references to
// a would grow to 100 letters. The list must still be read, with both references contributing
// nothing.
TEST_F(PlaylistFilesTest, XspfNeitherExpandsEntitiesNorReadsOtherFiles) {
  WriteBytes(dir + "/secret.txt", "SECRET");
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE playlist [\n<!ENTITY leak SYSTEM \"file://" + dir +
      "/secret.txt\">\n<!ENTITY a \"aaaaaaaaaa\">\n<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
      "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
      "<track><title>x&leak;&b;</title><location>/m.mp3</location></track></trackList></playlist>\n";
  WriteBytes(dir + "/lists/e.xspf", text);
  const PlaylistRead read = ReadPlaylistFile(dir + "/lists/e.xspf");
  ASSERT_EQ(read.fault, PlaylistFault::None);
  ASSERT_EQ(read.items.size(), 1u);
  // Exact equality catches either kind of expansion, since "SECRET" or the letters would follow
  // the x.
  EXPECT_EQ(read.items[0].title, "x");
}

TEST_F(PlaylistFilesTest, RefusesFilesTooLargeOrTooLong) {
  struct LimitCase {
    const char* name;
    const char* file;
    size_t lines;  // of "#\n", then one location line when the limit is not reached
    // Zero selects the branch that writes lines.
    off_t sparse;  // or a file of this many zero bytes
    PlaylistFault fault;
  };
  // Both limits are exclusive: a file of exactly MaxPlaylistLines lines or MaxPlaylistBytes bytes
  // is already refused. The XSPF row holds no XML, yet the fault must be the line count.
  const LimitCase cases[] = {
      {"one line short of the limit", "a.m3u", MaxPlaylistLines - 1, 0, PlaylistFault::None},
      {"the line limit", "b.m3u", MaxPlaylistLines, 0, PlaylistFault::TooManyLines},
      {"the line limit in XSPF", "c.xspf", MaxPlaylistLines, 0, PlaylistFault::TooManyLines},
      {"far past the line limit", "d.pls", 3 * MaxPlaylistLines, 0, PlaylistFault::TooManyLines},
      {"the size limit", "e.m3u8", 0, static_cast<off_t>(MaxPlaylistBytes), PlaylistFault::TooLarge},
      {"past the size limit", "f.m3u", 0, static_cast<off_t>(MaxPlaylistBytes) * 4, PlaylistFault::TooLarge},
  };
  for (const LimitCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string file = dir + "/lists/" + test.file;
    if (test.sparse) {
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // ftruncate extends the empty file with zero bytes, so a large size is reached without
      // writing the data.
      ASSERT_EQ(ftruncate(fd, test.sparse), 0);
      close(fd);
    } else {
      std::string bytes;
      // Writes lines - 1 comment lines, and the location below completes the count. For a limit of
      // 100 and a case of 99 that is 98 "#" lines and one song.
      for (size_t i = 0; i + 1 < test.lines; ++i) bytes += "#\n";
      bytes += dir + "/music/x.mp3\n";
      WriteBytes(file, bytes);
    }
    const PlaylistRead read = ReadPlaylistFile(file);
    EXPECT_EQ(read.fault, test.fault);
    // A refused file gives no items at all, not the part read so far.
    EXPECT_EQ(read.items.size(), test.fault == PlaylistFault::None ? 1u : 0u);
  }
}

struct ExportCase {
  const char* name;
  const char* file;  // where the list is written, under the temporary folder
  // How the first song (under music/) must be named in the text: "" for absolute.
  std::string firstAs;
};

TEST_F(PlaylistFilesTest, ExportsReadBackAsWritten) {
  // The fourth item repeats the second, so duplicates must survive. The third has characters that
  // XML must escape, and the first a length that is not a whole second.
  const std::vector<ExportItem> items = {
      {dir + U8(u8"/music/sub/夜曲 1.mp3"), U8(u8"夜曲"), U8(u8"周杰伦"), U8(u8"十一月的萧邦"), 226400},
      {dir + U8(u8"/music/晴天.mp3"), U8(u8"晴天"), U8(u8"周杰伦"), "", 269000},
      {"http://127.0.0.1:4917/song/media/outer/url?id=5.mp3&x=1", U8(u8"在线 <歌>"), "A & B", "", 0},
      {dir + U8(u8"/music/晴天.mp3"), U8(u8"晴天"), U8(u8"周杰伦"), "", 269000},
  };
  const ExportCase cases[] = {
      {"M3U8 beside the songs", "music/list.m3u8", U8(u8"sub/夜曲 1.mp3")},
      {"M3U8 elsewhere", "lists/list.m3u8", ""},
      {"XSPF beside the songs", "music/list.xspf", "sub/%E5%A4%9C%E6%9B%B2%201.mp3"},
      {"XSPF elsewhere", "lists/列表.XSPF", ""},
  };
  for (const ExportCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string file = dir + "/" + test.file;
    std::string error;
    ASSERT_TRUE(WritePlaylistFile(file, items, error)) << error;
    const std::string text = ReadBytes(file);
    // A run of question marks would be the trace of characters lost in a conversion.
    EXPECT_EQ(text.find("???"), std::string::npos);
    if (!test.firstAs.empty()) {
      EXPECT_NE(text.find(test.firstAs), std::string::npos) << text;
      EXPECT_EQ(text.find(dir + "/music"), std::string::npos) << "a path under the list's folder is relative";
    } else {
      EXPECT_NE(text.find(PlaylistFormatOf(file) == PlaylistFormat::Xspf ? "file://" + dir
                                                                         : dir + U8(u8"/music/晴天.mp3")),
                std::string::npos)
          << text;
    }
    const PlaylistRead read = ReadPlaylistFile(file);
    ASSERT_EQ(read.fault, PlaylistFault::None);
    ASSERT_EQ(read.items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(i);
      const bool stream = items[i].location.rfind("http", 0) == 0;
      // Relative and percent-encoded names must come back as the absolute path that was exported.
      EXPECT_EQ(stream ? read.items[i].url : read.items[i].path, items[i].location);
      EXPECT_EQ(read.items[i].exists, !stream);
      EXPECT_EQ(read.items[i].title, items[i].title);
      EXPECT_EQ(read.items[i].artist, items[i].artist);
    }
    // XSPF stores milliseconds, while M3U8 stores whole seconds: 226400 is written as 226 and read
    // as 226000.
    EXPECT_EQ(read.items[0].durationMs, PlaylistFormatOf(file) == PlaylistFormat::Xspf ? 226400 : 226000);
  }
}

TEST_F(PlaylistFilesTest, AFailedExportLeavesNothingBehind) {
  // A folder where the list should go: the rename cannot replace it.
  fs::create_directories(dir + "/lists/taken.m3u8");
  std::string error;
  // The same item is exported successfully further down, so the refusal here comes from the target
  // and not from the song.
  EXPECT_FALSE(
      WritePlaylistFile(dir + "/lists/taken.m3u8", {{dir + "/music/x.mp3", "x", "", "", 1000}}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir + "/lists/taken.m3u8"));
  // A name with ".part" would be an unfinished file left beside the target.
  for (const auto& entry : fs::directory_iterator(dir + "/lists"))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  // An export over an older one replaces it whole.
  WriteBytes(dir + "/lists/old.m3u8", "#EXTM3U\nold\n");
  ASSERT_TRUE(WritePlaylistFile(dir + "/lists/old.m3u8", {{dir + "/music/x.mp3", "x", "", "", 1000}}, error));
  EXPECT_EQ(ReadBytes(dir + "/lists/old.m3u8").find("old"), std::string::npos);
}

}  // namespace

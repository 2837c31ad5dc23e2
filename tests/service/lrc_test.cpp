// The LRC reader: every stamp form, id tags, offsets, word stamps, translations,
// file encodings, and inputs from empty to huge, as one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/lrc.h"

namespace {

// Runs lyric texts through ReadLrc and compares the resulting lines as flat strings. The table
// pairs a lyric and an optional translation with the expected sync flag and rows, and Shown turns
// the parsed lines into that row form. File bytes pass through LrcFileText first, which brings
// them to UTF-8 before the same reader sees them. The last test checks the limits on line count
// and line length. Chinese text is written as u8 literals and cast to char here, so its bytes are
// UTF-8 whatever encoding the build gives plain literals.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// "time|text" or "time|text|translation" per line, to compare in one go.
std::vector<std::string> Shown(const LrcLyrics& lyrics) {
  std::vector<std::string> shown;
  for (const LyricLine& line : lyrics.lines) {
    std::string row = std::to_string(line.timeMs) + "|" + line.text;
    // A line without a translation gets no trailing bar, so expected rows for it have just two
    // parts.
    if (!line.translation.empty()) row += "|" + line.translation;
    shown.push_back(row);
  }
  return shown;
}

// One reader input with its result; lines holds rows in the form Shown produces, in display order.
struct LrcCase {
  const char* name;
  std::string lyric;
  std::string translation;
  // False when no line has a usable stamp; the rows then all carry time 0.
  bool synced;
  std::vector<std::string> lines;
};

const std::vector<LrcCase>& Cases() {
  // Times are in milliseconds: [01:02.50] is 62 * 1000 + 500 = 62500, and a single fraction digit
  // counts tenths, so .5 is 500. A positive offset is subtracted and the result stops at zero:
  // with +500, 2000 becomes 1500 and 200 becomes 0. The offset tag also works when it comes after
  // the lines it moves. Two separate lines with one stamp become text and translation, while one
  // line repeating its stamp stays two lines.
  static const std::vector<LrcCase> cases = {
      {"two digit fraction", "[00:01.25]one\n[01:02.50]two", "", true, {"1250|one", "62500|two"}},
      {"three digit fraction", "[00:01.125]one", "", true, {"1125|one"}},
      {"one digit fraction", "[00:01.5]one", "", true, {"1500|one"}},
      {"colon before fraction", "[00:03:40]one", "", true, {"3400|one"}},
      {"whole seconds", "[02:03]one", "", true, {"123000|one"}},
      {"minutes past an hour", "[75:00.00]late", "", true, {"4500000|late"}},
      {"several stamps on one line become several lines, sorted",
       "[00:10.00]a\n[00:05.00][00:20.00]chorus\n",
       "",
       true,
       {"5000|chorus", "10000|a", "20000|chorus"}},
      {"lines out of order sorted, stable for equal times with empty text",
       "[00:09.00]c\n[00:01.00]a\n[00:04.00]\n[00:04.00]\n",
       "",
       true,
       {"1000|a", "4000|", "4000|", "9000|c"}},
      {"id tags skipped, a bracketed text line is not a tag",
       "[ar:Singer]\n[ti:Title]\n[al:Album]\n[by:Maker]\n[length:03:20]\n[re:tool]\n[00:01.00]first\n"
       "[00:02.00][Verse 1]\n",
       "",
       true,
       {"1000|first", "2000|[Verse 1]"}},
      {"positive offset shows lines earlier",
       "[offset:+500]\n[00:02.00]a\n[00:00.20]b",
       "",
       true,
       {"0|b", "1500|a"}},
      {"negative offset shows lines later", "[00:02.00]a\n[offset:-250]", "", true, {"2250|a"}},
      {"unsigned offset and a broken one", "[offset:100]\n[offset:x]\n[00:01.00]a", "", true, {"900|a"}},
      {"word stamps removed",
       "[00:01.00]<00:01.00>Hel<00:01.20>lo <00:01.50>you<a>",
       "",
       true,
       {"1000|Hello you<a>"}},
      {"translation from tlyric by time",
       "[00:01.00]one\n[00:02.00]two\n[00:03.00]three",
       "[by:someone]\n[00:02.00]er\n[00:01.00]yi\n[00:09.00]none",
       true,
       {"1000|one|yi", "2000|two|er", "3000|three"}},
      {"translation from a second line with the same stamp",
       "[00:01.00]one\n[00:01.00]yi\n[00:02.00]two\n[00:02.00]er\n",
       "",
       true,
       {"1000|one|yi", "2000|two|er"}},
      {"one line's repeated stamp is no translation",
       "[00:01.00][00:01.00]twice",
       "",
       true,
       {"1000|twice", "1000|twice"}},
      {"plain text kept from the top, brackets as text, no stamps",
       "\nline one\r\n[Verse 1]\n\nline two\n\n",
       "",
       false,
       {"0|line one", "0|[Verse 1]", "0|", "0|line two"}},
      {"malformed stamps are text",
       "[0a:01.00]x\n[00:1.00]y\n[00:01.0000]z",
       "",
       false,
       {"0|[0a:01.00]x", "0|[00:1.00]y", "0|[00:01.0000]z"}},
      {"unsynced lines dropped beside synced ones", "no time\n[00:01.00]timed", "", true, {"1000|timed"}},
      {"empty input", "", "", false, {}},
      {"only tags", "[ar:a]\n[ti:b]\n", "", false, {}},
  };
  return cases;
}

TEST(LrcReader, ReadsEveryForm) {
  for (const LrcCase& c : Cases()) {
    // Names the case in every failure below, since the compared values alone don't tell which row
    // of the table failed.
    SCOPED_TRACE(c.name);
    LrcLyrics lyrics = ReadLrc(c.lyric, c.translation);
    EXPECT_EQ(lyrics.synced, c.synced);
    EXPECT_EQ(Shown(lyrics), c.lines);
  }
}

// A GBK file (as Windows tools save them) and a UTF-8 one with a BOM read the
// same; the BOM never sticks to the first line's stamp.
TEST(LrcReader, FileTextFromGbkAndBom) {
  // Two characters: six bytes in UTF-8, four in the GBK case below. All three files must give the
  // same UTF-8 row.
  const std::string sunny = Utf8(u8"晴天");
  struct FileCase {
    const char* name;
    std::string bytes;
  };
  const FileCase files[] = {
      {"UTF-8", "[00:01.00]" + sunny + "\n"},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[00:01.00]" + sunny + "\n"},
      {"GBK", "[00:01.00]\xC7\xE7\xCC\xEC\n"},
  };
  for (const FileCase& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(Shown(ReadLrc(LrcFileText(file.bytes))), std::vector<std::string>{"1000|" + sunny});
  }
}

// Millions of stamps and a megabyte line are cut to what a page can show.
TEST(LrcReader, HugeInputIsCapped) {
  // The input offers 200000 lines from one row of stamps, one line of a megabyte, and 20000
  // ordinary lines, 220001 in all. Both ways of making many lines, repeated stamps and repeated
  // rows, therefore count towards the same limit.
  std::string stamps;
  for (int i = 0; i < 200000; ++i) stamps += "[00:01.00]";
  std::string lyric = stamps + "x\n[00:02.00]" + std::string(1 << 20, 'y') + "\n";
  for (int i = 0; i < 20000; ++i) lyric += "[00:03.00]z\n";
  LrcLyrics lyrics = ReadLrc(lyric);
  EXPECT_EQ(lyrics.lines.size(), MaxLyricLines);
  for (const LyricLine& line : lyrics.lines) EXPECT_LE(line.text.size(), MaxLyricLineBytes);
  // A line cut inside a character keeps whole characters.
  std::string chinese;
  // Each character takes three bytes, so the text is three times the byte limit and has to be cut.
  for (size_t i = 0; i < MaxLyricLineBytes; ++i) chinese += Utf8(u8"晴");
  LrcLyrics cut = ReadLrc("[00:01.00]" + chinese);
  ASSERT_EQ(cut.lines.size(), 1u);
  // Integer division rounds the limit down to whole three-byte characters: a limit of 100 would
  // keep 99 bytes, 33 characters.
  EXPECT_EQ(cut.lines[0].text, chinese.substr(0, MaxLyricLineBytes / 3 * 3));
}

}  // namespace

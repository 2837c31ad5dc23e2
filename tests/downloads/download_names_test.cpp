// File names of downloads: made safe from the service's texts, cut at a
// character boundary, numbered when taken; and where the folder is.
#include "player/download_names.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

TEST(DownloadNamesTest, NamesAreSafeAndKeepTheServicesCharacters) {
  const std::string longTitle(300, 'x');
  std::string longChinese;
  for (int i = 0; i < 100; ++i) longChinese += U8(u8"歌");
  const struct {
    std::string artist, title, ext;
    int number;
    std::string expected;
  } cases[] = {
      {"Artist", "Title", "mp3", 1, "Artist - Title.mp3"},
      {"AC/DC", "Back/In/Black", "mp3", 1, "AC_DC - Back_In_Black.mp3"},
      {"A\tB", "Line\nbreak\x7f", "flac", 1, "A B - Line break .flac"},
      {U8(u8"\u0085C1"), "x", "mp3", 1, "C1 - x.mp3"},
      {"", "Only title", "ogg", 1, "Only title.ogg"},
      {"..", "hidden", "mp3", 1, "_ hidden.mp3"},
      // A leading "-" would be read as an option by a shell command given the name.
      {"", "-rf", "mp3", 1, "_rf.mp3"},
      {"-", "x", "mp3", 1, "_ - x.mp3"},
      {"a-b", "-c", "mp3", 1, "a-b - -c.mp3"},
      // Bidi controls would show "Artist - gpj.exe" as something else.
      {U8(u8"A\u202Eevil"), "x", "mp3", 1, "A evil - x.mp3"},
      {U8(u8"\u202Atitle\u202C"), "x", "mp3", 1, "title  - x.mp3"},
      {U8(u8"\u2066a\u2067b\u2068c\u2069"), "x", "mp3", 1, "a b c  - x.mp3"},
      {U8(u8"l\u200Er\u200F"), "x", "mp3", 1, "l r  - x.mp3"},
      {U8(u8"\u202Dy\u202B"), U8(u8"\u2069z"), "mp3", 1, "y  -  z.mp3"},
      // Their neighbours stay.
      {U8(u8"\u200Dd\u202F\u2065\u2070"), "x", "mp3", 1, U8(u8"\u200Dd\u202F\u2065\u2070 - x.mp3")},
      {"Artist", "Title", "mp3", 2, "Artist - Title (2).mp3"},
      {"Artist", "Title", "mp3", 13, "Artist - Title (13).mp3"},
      // Characters GBK lacks stay exactly what the service sent.
      {U8(u8"Björk 🎵"), U8(u8"𝄞 Ünïcødé ♫"), "mp3", 1, U8(u8"Björk 🎵 - 𝄞 Ünïcødé ♫.mp3")},
      {"Broken\xC3", "\xFFtail", "mp3", 1, "Broken_ - _tail.mp3"},
      {"", "", "mp3", 1, "_.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadFileName(c.artist, c.title, c.ext, c.number), c.expected) << c.expected;
  }
  // Long names are cut to the limit, never inside a character, the number and extension kept.
  const struct {
    std::string title;
    int number;
    std::string tail;
  } longCases[] = {{longTitle, 1, ".mp3"},
                   {longTitle, 7, " (7).mp3"},
                   {longChinese, 1, ".mp3"},
                   {longChinese, 3, " (3).mp3"}};
  for (const auto& c : longCases) {
    const std::string name = DownloadFileName("A", c.title, "mp3", c.number);
    EXPECT_LE(name.size(), MaxDownloadNameBytes);
    EXPECT_GT(name.size(), MaxDownloadNameBytes - 3);
    EXPECT_TRUE(ValidUtf8(name)) << name;
    EXPECT_EQ(name.substr(name.size() - c.tail.size()), c.tail);
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
  const std::string part = PartFileName("A", longChinese, 4170000000LL);
  EXPECT_LE(part.size(), MaxDownloadNameBytes);
  EXPECT_TRUE(ValidUtf8(part));
  EXPECT_EQ(part.substr(part.size() - 16), ".4170000000.part");
}

TEST(DownloadNamesTest, TheExtensionComesFromTheContentType) {
  const struct {
    const char* type;
    const char* ext;
  } cases[] = {{"audio/mpeg", "mp3"},
               {"Audio/MPEG; charset=x", "mp3"},
               {"audio/flac", "flac"},
               {"audio/ogg; codecs=opus", "ogg"},
               {"audio/mp4", "m4a"},
               {"audio/wav", "wav"},
               {"audio/x-something", "audio"},
               {"text/html", ""},
               {"audio/", ""},
               {"", ""},
               {"application/octet-stream", ""}};
  for (const auto& c : cases) EXPECT_EQ(AudioExtension(c.type), c.ext) << c.type;
}

TEST(DownloadNamesTest, TheMusicFolderIsReadFromUserDirs) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "/home/u/Musik"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/data/music\"\n", "/data/music"},
      {"XDG_MUSIC_DIR=\"$HOME/\"\n", ""},  // the home folder itself means none
      {"XDG_MUSIC_DIR=\"relative\"\n", ""},
      {"XDG_MUSIC_DIR=\"$HOMEWARD/x\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MusicDirFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

// A folder the settings do not name must be inside the home folder and outside the system's.
TEST(DownloadNamesTest, OnlyAFolderInsideTheHomeIsUsedUnlessNamed) {
  const struct {
    const char* folder;
    const char* home;
    bool allowed;
  } cases[] = {
      {"/home/u/Music/Sonabri", "/home/u", true},
      {"/home/u/a/../Music/Sonabri/", "/home/u/", true},
      {"/Sonabri", "/home/u", false},  // a music folder of "/"
      {"/", "/home/u", false},
      {"/data/music/Sonabri", "/home/u", false},
      {"/home/uv/Sonabri", "/home/u", false},
      {"/home/u/../v/Sonabri", "/home/u", false},
      {"/home/u", "/home/u", false},
      {"/usr/share/Sonabri", "/home/u", false},
      {"/etc/Sonabri", "/home/u", false},
      {"/bin/Sonabri", "/home/u", false},
      {"/lib64/Sonabri", "/home/u", false},
      {"/boot/Sonabri", "/home/u", false},
      {"/dev/shm/Sonabri", "/home/u", false},
      {"/proc/self/Sonabri", "/home/u", false},
      {"/sys/Sonabri", "/home/u", false},
      {"/var/lib/u/Sonabri", "/var/lib/u", false},  // a service's home among the system's
      {"/opt/Sonabri", "/home/u", false},
      {"/root/Music/Sonabri", "/home/u", false},
      {"/root/Music/Sonabri", "/root", true},
      {"/home/u/Music/Sonabri", "/", false},
      {"Music/Sonabri", "/home/u", false},
      {"/home/u/Music/Sonabri", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadFolderAllowed(c.folder, c.home), c.allowed) << c.folder << " in " << c.home;
  }
  // A link in the home folder to a system folder is that folder.
  char pattern[] = "/tmp/sonabri-home-XXXXXX";
  const std::string home = mkdtemp(pattern);
  std::filesystem::create_directory_symlink("/etc", home + "/Music");
  EXPECT_FALSE(DownloadFolderAllowed(home + "/Music/Sonabri", home));
  EXPECT_TRUE(DownloadFolderAllowed(home + "/Songs/Sonabri", home));
  std::filesystem::remove_all(home);
}

}  // namespace

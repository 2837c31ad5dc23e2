// The music folder a menu-launched player serves: what the desktop names, else ~/Music.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "service/music_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes small user-dirs.dirs files into temporary folders and checks which path UserMusicFolder
// derives from them. Its first argument is the home folder, its second the config folder; when the
// second is empty, .config below home is read. An entry that is missing, commented out, relative
// or equal to home itself leads to Music below home.
struct FolderCase {
  const char* name;
  const char* userDirs;  // the file's text, or null for no file
  const char* expected;  // below the home folder when relative
};

TEST(UserMusicFolder, FollowsUserDirsElseMusicInHome) {
  const FolderCase cases[] = {
      {"no file", nullptr, "Music"},
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n", "Musik"},
      {"absolute", "XDG_MUSIC_DIR=\"/srv/songs/\"\n", "/srv/songs"},
      {"set to home means none", "XDG_MUSIC_DIR=\"$HOME/\"\n", "Music"},
      {"commented out", "# XDG_MUSIC_DIR=\"$HOME/Old\"\n", "Music"},
      {"other keys only", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", "Music"},
      {"relative is invalid", "XDG_MUSIC_DIR=\"Songs\"\n", "Music"},
  };
  fs::path home = fs::temp_directory_path() / ("sonabri-home-" + std::to_string(getpid()));
  for (const FolderCase& c : cases) {
    // Starting from an empty home keeps one case's file from being read by the next.
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    if (c.userDirs) std::ofstream(home / ".config" / "user-dirs.dirs") << c.userDirs;
    // Only the "/srv/songs" case is absolute; its expected text also shows that the trailing slash
    // is dropped.
    std::string expected = c.expected[0] == '/' ? c.expected : (home / c.expected).string();
    EXPECT_EQ(UserMusicFolder(home.string(), ""), expected) << c.name;
  }
  fs::remove_all(home);
}

TEST(UserMusicFolder, ReadsTheConfigFolderTheUserChose) {
  fs::path root = fs::temp_directory_path() / ("sonabri-config-" + std::to_string(getpid()));
  fs::create_directories(root / "cfg");
  std::ofstream(root / "cfg" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
  // $HOME is replaced by the home argument, here a folder the test never creates.
  EXPECT_EQ(UserMusicFolder("/home/ann", (root / "cfg").string()), "/home/ann/Tunes");
  fs::remove_all(root);
}

}  // namespace

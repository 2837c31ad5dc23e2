// Building the catalog from a folder: ids, tags, skipped files, folder errors.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "library/scan.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// Scans small folders made on the spot and compares the catalogs that result. This struct holds
// all that one scan yields: the catalog, which is empty when the folder itself cannot be read, the
// warnings about single files, and the error text for the whole folder. Most tests write their
// files first and then go through ScanFolder; the rescan test calls the scanner directly because
// it also passes in an earlier catalog. Ids are compared by way of titles, so they do not depend
// on the order of the songs.
struct Scan {
  std::optional<library::Catalog> catalog;
  std::vector<std::string> warnings;
  std::string error;
};

Scan ScanFolder(const fs::path& folder) {
  Scan scan;
  scan.catalog = library::ScanMusicFolder(
      folder, [&](const std::string& text) { scan.warnings.push_back(text); }, scan.error);
  return scan;
}

// A second song with the same title would overwrite the first, so the titles in a compared folder
// must be distinct.
std::map<std::string, uint64_t> IdsByTitle(const library::Catalog& catalog) {
  std::map<std::string, uint64_t> ids;
  for (const library::Song& song : catalog.songs) ids[song.title] = song.id;
  return ids;
}

// Three songs must be found: one at the top, one two levels down with an upper-case extension, and
// one whose folder and file names are not ASCII. The two other files must be left out.
void MakeMixedFolder(const fs::path& dir) {
  MakeSong(dir / "top.mp3", {"Top", {"A"}, "X"});
  MakeSong(dir / "deep" / "deeper" / "inner.MP3", {"Inner", {"B"}, "Y"});
  MakeSong(dir / "深夜" / "歌.mp3", {"歌", {"C"}, "Z"});
  std::ofstream(dir / "notes.txt") << "not music";
  WriteSilentMp3(dir / "audio.mp2", 0.5);  // MPEG data, but under a name no served format has
}

TEST(ScanTest, IdsArePositiveStableAndFollowThePathWithinTheFolder) {
  TempDir first, second;
  MakeMixedFolder(first.path());
  Scan a = ScanFolder(first.path());
  Scan again = ScanFolder(first.path());
  ASSERT_TRUE(a.catalog && again.catalog) << a.error;
  EXPECT_EQ(IdsByTitle(*a.catalog), IdsByTitle(*again.catalog)) << "a restart changed the ids";

  // The same songs at the same places under another folder keep their ids.
  fs::copy(first.path(), second.path() / "moved", fs::copy_options::recursive);
  // The root's path is new but the paths below it are the same, so ids derived from the full path
  // would differ here.
  Scan moved = ScanFolder(second.path() / "moved");
  ASSERT_TRUE(moved.catalog);
  EXPECT_EQ(IdsByTitle(*a.catalog), IdsByTitle(*moved.catalog));

  std::set<uint64_t> distinct;
  for (const library::Song& song : a.catalog->songs) {
    EXPECT_GT(song.id, 0u);
    // A double holds whole numbers exactly up to 2^53; beyond that neighbouring ids could become
    // equal in a JSON reader that stores numbers as doubles.
    EXPECT_LE(song.id, library::kMaxId) << "ids must fit a double exactly";
    distinct.insert(song.id);
  }
  // The set drops duplicates, so equal sizes mean that no two songs share an id.
  EXPECT_EQ(distinct.size(), a.catalog->songs.size());
}

TEST(ScanTest, FindsSongFilesInEverySubfolderAndNothingElse) {
  TempDir folder;
  MakeMixedFolder(folder.path());
  Scan scan = ScanFolder(folder.path());
  ASSERT_TRUE(scan.catalog) << scan.error;
  std::set<std::string> titles;
  for (const library::Song& song : scan.catalog->songs) titles.insert(song.title);
  EXPECT_EQ(titles, (std::set<std::string>{"Top", "Inner", "歌"}));
  // Files that are not songs are passed over silently; warnings are for song files that cannot be
  // read.
  EXPECT_TRUE(scan.warnings.empty());
}

TEST(ScanTest, ReadsSeveralArtistsAndNamesUntaggedSongsAfterTheirFile) {
  TempDir folder;
  MakeSong(folder.path() / "duet.mp3", {"Duet", {"Amber Lane", "林小雨"}, "Duets"}, 2.5);
  MakeSong(folder.path() / "无题 No. 5.mp3", {});
  Scan scan = ScanFolder(folder.path());
  ASSERT_TRUE(scan.catalog);
  ASSERT_EQ(scan.catalog->songs.size(), 2u);
  // Indexing relies on the catalog's order, in which "duet.mp3" comes before the file with the
  // Chinese name.
  const library::Song& duet = scan.catalog->songs[0];
  EXPECT_EQ(duet.title, "Duet");
  EXPECT_EQ(duet.artists, (std::vector<std::string>{"Amber Lane", "林小雨"}));
  EXPECT_EQ(duet.album, "Duets");
  // MP3 audio comes in whole frames, so the length can miss 2500 ms slightly.
  EXPECT_NEAR(duet.durationMs, 2500, 40);
  const library::Song& untagged = scan.catalog->songs[1];
  // Only the final ".mp3" is removed; the dot inside "No. 5" must stay.
  EXPECT_EQ(untagged.title, "无题 No. 5");
  EXPECT_TRUE(untagged.artists.empty());
  EXPECT_TRUE(untagged.coverExt.empty());
}

TEST(ScanTest, CorruptFilesAreSkippedWithAWarning) {
  TempDir folder;
  MakeSong(folder.path() / "good.mp3", {"Good", {"A"}, "X"});
  std::ofstream(folder.path() / "text.mp3") << "this is not an MP3 file at all, only words.\n";
  // Opening the stream and closing it at once leaves a file of zero bytes.
  std::ofstream(folder.path() / "empty.mp3");
  std::string truncatedTag = "ID3\x04\x00\x00\x00\x00\x7F\x7F" + std::string(20, 'x');  // claims a large tag
  std::ofstream(folder.path() / "tag-only.mp3", std::ios::binary) << truncatedTag;
  Scan scan = ScanFolder(folder.path());
  ASSERT_TRUE(scan.catalog);
  ASSERT_EQ(scan.catalog->songs.size(), 1u);
  EXPECT_EQ(scan.catalog->songs[0].title, "Good");
  // Exactly three: one for each bad file and none for the good one.
  ASSERT_EQ(scan.warnings.size(), 3u);
  for (const char* name : {"empty.mp3", "tag-only.mp3", "text.mp3"}) {
    bool named = false;
    for (const std::string& warning : scan.warnings) named = named || warning.find(name) != std::string::npos;
    EXPECT_TRUE(named) << name << " was skipped silently";
  }
}

TEST(ScanTest, FolderThatCannotBeReadIsAnError) {
  TempDir folder;
  // Gives the second case a path that exists but is a file, not a folder.
  std::ofstream(folder.path() / "file.mp3") << "x";
  for (fs::path path : {folder.path() / "missing", folder.path() / "file.mp3"}) {
    Scan scan = ScanFolder(path);
    EXPECT_FALSE(scan.catalog) << path;
    EXPECT_NE(scan.error.find(path.string()), std::string::npos)
        << "the message names the folder: " << scan.error;
  }
}

TEST(ScanTest, RescanReadsTagsOnlyOfFilesWhoseSizeOrTimeChanged) {
  TempDir folder;
  fs::path file = folder.path() / "song.mp3";
  MakeSong(file, {"Old Title", {"A"}, "X"});
  Scan first = ScanFolder(folder.path());
  ASSERT_TRUE(first.catalog);
  // The same bytes count, the same time: the tag is taken as unchanged.
  auto stamp = fs::last_write_time(file);
  std::string bytes = ReadFile(file);
  size_t at = bytes.find("Old Title");
  ASSERT_NE(at, std::string::npos);
  // Both titles are 9 bytes long, so the file keeps its size. The check above makes sure the tag
  // holds the title as plain bytes that can be replaced in place.
  bytes.replace(at, 9, "New Title");
  std::ofstream(file, std::ios::binary) << bytes;
  // Writing has set a new time, so the old one is put back. The temporary stream is closed at the
  // end of its statement, and no later flush can change the time again.
  fs::last_write_time(file, stamp);
  std::string error;
  // Scans with an earlier catalog as the fourth argument, which lets the scanner take over what it
  // knows of unchanged files.
  auto rescan = [&](const library::Catalog& known) {
    return library::ScanMusicFolder(
        folder.path(), [](const std::string&) {}, error, &known);
  };
  std::optional<library::Catalog> second = rescan(*first.catalog);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->songs.size(), 1u);
  // The file already says "New Title"; seeing the old one proves that the tag came from the known
  // catalog.
  EXPECT_EQ(second->songs[0].title, "Old Title");
  // Now only the time differs, by one second, and that alone must cause the tag to be read again.
  fs::last_write_time(file, stamp + std::chrono::seconds(1));
  std::optional<library::Catalog> third = rescan(*second);
  ASSERT_TRUE(third);
  ASSERT_EQ(third->songs.size(), 1u);
  EXPECT_EQ(third->songs[0].title, "New Title");
  // The id follows the path, so a new title leaves it alone.
  EXPECT_EQ(third->songs[0].id, first.catalog->songs[0].id);
}

TEST(ScanTest, LinkedFolderLoopsAreNotFollowed) {
  TempDir folder;
  MakeSong(folder.path() / "inside" / "song.mp3", {"Song", {"A"}, "X"});
  // The link leads back to the root, so following it would find the song again under
  // inside/loop/inside, and so on without end.
  fs::create_directory_symlink(folder.path(), folder.path() / "inside" / "loop");
  Scan scan = ScanFolder(folder.path());
  ASSERT_TRUE(scan.catalog);
  EXPECT_EQ(scan.catalog->songs.size(), 1u);
}

}  // namespace
}  // namespace library_test

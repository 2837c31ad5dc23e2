// /lyric over real HTTP: sidecar files before tags, every tag kind, file
// encodings, translations, and the catalog noticing a sidecar change.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "encoded_songs.h"
#include "library/catalog_store.h"
#include "library/folder_keeper.h"
#include "library/live_catalog.h"
#include "library/lyric_files.h"
#include "library/picture.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// Binary mode keeps "\r\n" and non-UTF-8 bytes as given. An existing file is replaced, and the
// stream is closed on return.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct LyricCase {
  const char* title;
  std::string lyric;        // expected lrc.lyric; empty: uncollected
  // Compared just for cases with a lyric; the others leave the loop before it is read.
  std::string translation;  // expected tlyric.lyric
};

// One folder and one service shared by the tests, which only send requests and so do not depend on
// their order.
class LyricTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    const fs::path& dir = folder_->path();
    // The sidecar wins over the tag; of two translations the first by name.
    MakeSong(dir / "side.mp3", {"side"});
    // The tag's text differs from the sidecar's, so the answer shows which of them was read.
    AddUsltFrame(dir / "side.mp3", "from the tag");
    WriteBytes(dir / "side.lrc", "[00:01.00]from the file\r\n");
    // Written before the "en" file, which sorts first, so the order of creation cannot pass for
    // the order by name.
    WriteBytes(dir / "side.zh.lrc", "[00:01.00]zh");
    WriteBytes(dir / "side.en.lrc", "[00:01.00]en");
    WriteBytes(dir / "side.notes.lrc", "[00:01.00]not a language");
    MakeSong(dir / "uslt.mp3", {"uslt"});
    AddUsltFrame(dir / "uslt.mp3", "line one\r\nline two");
    MakeSong(dir / "sylt.mp3", {"sylt"});
    // Times are in milliseconds: 62500 is 1 minute 2.5 seconds and comes back as [01:02.50]. The
    // timed lyrics are expected to win over the plain ones added next.
    AddSyltFrame(dir / "sylt.mp3", {{1000, "one"}, {62500, "two"}});
    AddUsltFrame(dir / "sylt.mp3", "the unsynced copy");
    EncodeSong(dir / "vorbis.ogg", Encoding::kVorbis, 0.5);
    TagEncodedSong(dir / "vorbis.ogg", Encoding::kVorbis, "vorbis", "", "[00:02.00]ogg");
    EncodeSong(dir / "flac.flac", Encoding::kFlac, 0.5);
    TagEncodedSong(dir / "flac.flac", Encoding::kFlac, "flac", "", "[00:03.00]flac");
    EncodeSong(dir / "aac.m4a", Encoding::kAac, 0.5);
    TagEncodedSong(dir / "aac.m4a", Encoding::kAac, "aac", "", "[00:04.00]mp4");
    // 晴天 in GB18030 and a four-byte GB18030 character (U+20000).
    MakeSong(dir / "gbk.mp3", {"gbk"});
    // These bytes are not valid UTF-8, as 0xC7 would need a continuation byte after it and 0xE7 is
    // none. The answer must hold the same characters in UTF-8.
    WriteBytes(dir / "gbk.lrc", "[00:01.00]\xC7\xE7\xCC\xEC \x95\x32\x82\x36");
    // One line in GBK (晴天) pasted into a UTF-8 file: each line is read in its own encoding.
    MakeSong(dir / "mixed.mp3", {"mixed"});
    // Line endings are mixed too; the expected answer has a plain "\n" between lines and none at
    // the end.
    WriteBytes(dir / "mixed.lrc",
               "[00:01.00]雨天\r\n[00:02.00]\xC7\xE7\xCC\xEC\r\n[00:03.00]夜曲\n[00:04.00]end");
    MakeSong(dir / "bom.mp3", {"bom"});
    // The byte order mark must not reach the answer, where it would stand before the first
    // timestamp and fail the exact comparison.
    WriteBytes(dir / "bom.lrc", "\xEF\xBB\xBF[00:01.00]bom");
    MakeSong(dir / "none.mp3", {"none"});
    // Tags hold lyrics up to the cap of a lyrics file; larger ones count as none.
    MakeSong(dir / "at cap.mp3", {"at cap"});
    AddUsltFrame(dir / "at cap.mp3", AtCap());
    MakeSong(dir / "over cap.mp3", {"over cap"});
    AddUsltFrame(dir / "over cap.mp3", AtCap() + "b");
    MakeSong(dir / "long sylt.mp3", {"long sylt"});
    // The text alone fills the cap, and the ten characters of "[00:01.00]" take the timed lyric
    // past it, so the plain copy is expected instead.
    AddSyltFrame(dir / "long sylt.mp3", {{1000, AtCap()}});
    AddUsltFrame(dir / "long sylt.mp3", "the short copy");
    EncodeSong(dir / "long vorbis.ogg", Encoding::kVorbis, 0.5);
    TagEncodedSong(dir / "long vorbis.ogg", Encoding::kVorbis, "long vorbis", "", AtCap() + "b");
    // A link beside a song could name any file of the user's: it is not read.
    MakeSong(dir / "link.mp3", {"link"});
    // The target is a readable file with lyrics, so an empty answer means that the link was passed
    // over, not that it led nowhere.
    fs::create_symlink(dir / "side.lrc", dir / "link.lrc");
    // Started last, because the songs and sidecars must be in place when the folder is scanned.
    service_ = new RunningService(dir);
  }
  // The service goes before the folder it serves from.
  static void TearDownTestSuite() {
    delete service_;
    delete folder_;
  }
  // One-byte characters, so the length in bytes is exactly the cap and one more "b" exceeds it.
  static std::string AtCap() { return std::string(library::kMaxLyricFileBytes, 'a'); }
  static TempDir* folder_;
  static RunningService* service_;
};

TempDir* LyricTest::folder_;
RunningService* LyricTest::service_;

TEST_F(LyricTest, ServesEachSourceInTheApiShape) {
  const LyricCase cases[] = {
      {"side", "[00:01.00]from the file", "[00:01.00]en"},
      {"uslt", "line one\nline two", ""},
      {"sylt", "[00:01.00]one\n[01:02.50]two", ""},
      {"vorbis", "[00:02.00]ogg", ""},
      {"flac", "[00:03.00]flac", ""},
      {"aac", "[00:04.00]mp4", ""},
      {"gbk", "[00:01.00]晴天 𠀀", ""},
      {"mixed", "[00:01.00]雨天\n[00:02.00]晴天\n[00:03.00]夜曲\n[00:04.00]end", ""},
      {"bom", "[00:01.00]bom", ""},
      {"none", "", ""},
      {"at cap", AtCap(), ""},
      {"over cap", "", ""},
      {"long sylt", "the short copy", ""},
      {"long vorbis", "", ""},
      {"link", "", ""},
  };
  for (const LyricCase& c : cases) {
    SCOPED_TRACE(c.title);
    uint64_t id = service_->IdOfTitle(c.title);
    // The flag set by the scan has to agree with what /lyric then answers.
    EXPECT_EQ(service_->catalog().Find(id)->hasLyrics, !c.lyric.empty());
    httplib::Result res = service_->Client().Get(("/lyric?id=" + std::to_string(id)).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject()) << res->body;
    EXPECT_EQ(json["code"].GetInt(), 200);
    // A song without lyrics is still a 200 with "uncollected" set. The loop moves on because
    // reading the absent "lrc" member would trip a RapidJSON assertion.
    if (c.lyric.empty()) {
      EXPECT_TRUE(json.HasMember("uncollected") && json["uncollected"].GetBool()) << res->body.substr(0, 80);
      EXPECT_FALSE(json.HasMember("lrc"));
      continue;
    }
    std::string lyric = json["lrc"]["lyric"].GetString();
    // Compared inside EXPECT_TRUE so that a failure at the cap prints a size and 80 bytes rather
    // than both whole texts.
    EXPECT_TRUE(lyric == c.lyric) << lyric.size() << " bytes: " << lyric.substr(0, 80);
    EXPECT_EQ(std::string(json["tlyric"]["lyric"].GetString()), c.translation);
  }
}

TEST_F(LyricTest, BadIdsAreRefused) {
  // A missing, non-numeric or multiple id is a 400; a well-formed id that no song has is a 404.
  const std::pair<std::string, int> cases[] = {
      {"/lyric", 400}, {"/lyric?id=abc", 400}, {"/lyric?id=1,2", 400}, {"/lyric?id=12345", 404}};
  for (const auto& [target, status] : cases) {
    httplib::Result res = service_->Client().Get(target.c_str());
    ASSERT_TRUE(res) << target;
    EXPECT_EQ(res->status, status) << target;
  }
}

// A song that is a link is named after the link and has the lyrics and folder
// cover beside the link, in the music folder; nothing beside its target, which
// may lie anywhere, is read. Its bytes are the target's.
TEST(LinkedSong, TakesNameLyricsAndCoverFromBesideTheLink) {
  TempDir folder, outside;
  const fs::path& dir = folder.path();
  const fs::path& away = outside.path();
  // Both targets get lyrics and a translation beside them, so anything read from there would show
  // in an answer. They carry no title, which leaves the file name to supply it.
  for (const char* name : {"Target", "Other"}) {
    MakeSong(away / (std::string(name) + ".mp3"), {});
    WriteBytes(away / (std::string(name) + ".lrc"), "[00:01.00]beside the target");
    WriteBytes(away / (std::string(name) + ".en.lrc"), "[00:01.00]target translation");
  }
  // Seeds 20 and 21 give different bytes, which tells this cover from the one beside the link.
  WriteBytes(away / "cover.jpg", FakeJpeg(20));
  fs::create_symlink(away / "Target.mp3", dir / "Linked.mp3");
  WriteBytes(dir / "Linked.lrc", "[00:01.00]beside the link");
  WriteBytes(dir / "Linked.zh.lrc", "[00:01.00]link translation");
  WriteBytes(dir / "folder.jpg", FakeJpeg(21));
  // A folder of its own, since beside Linked.mp3 this second link would find folder.jpg as its
  // cover.
  fs::create_directory(dir / "bare");
  fs::create_symlink(away / "Other.mp3", dir / "bare" / "Bare.mp3");
  RunningService service(dir);

  struct Case {
    const char* relativePath;
    const char* title;
    std::string lyric, translation, cover;  // empty: none
  } cases[] = {
      {"Linked.mp3", "Linked", "[00:01.00]beside the link", "[00:01.00]link translation", FakeJpeg(21)},
      {"bare/Bare.mp3", "Bare", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relativePath);
    // The id comes from the link's path within the music folder, not from the target's.
    const uint64_t id = library::SongIdFromRelativePath(c.relativePath);
    const library::Song* song = service.catalog().Find(id);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->title, c.title);
    EXPECT_EQ(song->hasLyrics, !c.lyric.empty());
    EXPECT_EQ(song->coverExt, c.cover.empty() ? "" : "jpg");
    httplib::Result lyric = service.Client().Get(("/lyric?id=" + std::to_string(id)).c_str());
    ASSERT_TRUE(lyric);
    rapidjson::Document json = ParseJson(lyric->body);
    ASSERT_TRUE(json.IsObject()) << lyric->body;
    if (c.lyric.empty()) {
      EXPECT_TRUE(json.HasMember("uncollected")) << lyric->body;
    } else {
      EXPECT_EQ(std::string(json["lrc"]["lyric"].GetString()), c.lyric);
      EXPECT_EQ(std::string(json["tlyric"]["lyric"].GetString()), c.translation);
    }
    httplib::Result cover = service.Client().Get(("/cover/" + std::to_string(id) + ".jpg").c_str());
    ASSERT_TRUE(cover);
    // With no cover the answer is the placeholder PNG, even though the address ends in .jpg.
    EXPECT_TRUE(cover->body == (c.cover.empty() ? library::PlaceholderCoverPng() : c.cover));
    httplib::Result media =
        service.Client().Get(("/song/media/outer/url?id=" + std::to_string(id) + ".mp3").c_str());
    ASSERT_TRUE(media);
    EXPECT_EQ(media->status, 200);
    // Canonical resolves the link, so the served bytes are compared with the target's own.
    EXPECT_TRUE(media->body == ReadFile(fs::canonical(dir / c.relativePath)));
  }
}

// A sidecar written, changed or removed while the service runs is noticed by
// the folder keeper like a changed song.
TEST(LyricKeeper, SidecarChangesReachTheCatalog) {
  TempDir folder, cache;
  MakeSong(folder.path() / "a.mp3", {"a"});
  // The database has a separate folder, which keeps its writes out of the one being watched.
  std::shared_ptr<library::CatalogStore> store =
      library::CatalogStore::Open(cache.path() / "songs.db", [](const std::string&) {});
  auto live = std::make_shared<library::LiveCatalog>(store);
  library::FolderKeeper keeper(folder.path(), *live, [](const std::string&) {});
  keeper.Start();
  const uint64_t id = library::SongIdFromRelativePath("a.mp3");
  // Polls the store every 50 ms for up to 10 seconds. A song not stored yet counts as not there,
  // whichever value is wanted.
  auto hasLyricsBecomes = [&](bool wanted) {
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      std::optional<library::Song> stored = store->Find(id);
      if (stored && stored->hasLyrics == wanted) return true;
    }
    return false;
  };
  // Waits for the first scan to store the song without lyrics, so the later change to true must
  // come from noticing the new sidecar.
  EXPECT_TRUE(hasLyricsBecomes(false));
  WriteBytes(folder.path() / "a.lrc", "[00:01.00]now");
  EXPECT_TRUE(hasLyricsBecomes(true));
  fs::remove(folder.path() / "a.lrc");
  EXPECT_TRUE(hasLyricsBecomes(false));
  keeper.Stop();
}

}  // namespace
}  // namespace library_test

// The media and cover endpoints over real HTTP: bytes, types, ranges, bad ids,
// and several clients at once.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <random>

#include "library/cover_cache.h"
#include "library/picture.h"
#include "library_fixture.h"

namespace library_test {
namespace {

// Runs requests against one service that the whole suite shares: the fixture writes four tagged
// songs, starts the service on their folder once, and keeps the id of the song most tests ask for.
// The tests only read these statics, so they can run in any order. Expected bodies come from the
// file on disk or from the same picture makers that filled the tags, so answers are compared byte
// for byte. Tests that alter files after the scan or need outsized pictures build a folder and a
// service of their own.
class MediaTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    const fs::path& dir = folder_->path();
    // The last argument is the length in seconds. The range tests cut this file at offset 1000 and
    // in windows of 500 bytes, so it has to stay well longer than that.
    MakeSong(dir / "jpeg.mp3", {"With JPEG", {"A"}, "X", FakeJpeg(3)}, 4.0);
    MakeSong(dir / "png.mp3", {"With PNG", {"B"}, "X", FakePng(4), "image/png"});
    MakeSong(dir / "bare.mp3", {"Without Picture", {"C"}, "X"});
    // A picture of a type the player cannot decode counts as none.
    MakeSong(dir / "webp.mp3", {"With WebP", {"D"}, "X", "RIFF\x10\0\0\0WEBPVP8 ", "image/webp"});
    // The songs are all written before the service starts, because the next line already looks one
    // of them up by title.
    service_ = new RunningService(dir);
    jpegSong_ = service_->IdOfTitle("With JPEG");
  }
  // The service goes first: it serves files out of the folder, which must outlive it.
  static void TearDownTestSuite() {
    delete service_;
    delete folder_;
  }

  // Builds the address in the form the route expects, the id followed by ".mp3"; id 42 gives
  // "/song/media/outer/url?id=42.mp3".
  static std::string MediaTarget(uint64_t id) {
    return "/song/media/outer/url?id=" + std::to_string(id) + ".mp3";
  }
  static std::string FileBytes() { return ReadFile(folder_->path() / "jpeg.mp3"); }

  static TempDir* folder_;
  static RunningService* service_;
  static uint64_t jpegSong_;
};

TempDir* MediaTest::folder_;
RunningService* MediaTest::service_;
uint64_t MediaTest::jpegSong_;

TEST_F(MediaTest, WholeSongIsTheFileAsAudioMpeg) {
  httplib::Result res = service_->Client().Get(MediaTarget(jpegSong_).c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "audio/mpeg");
  EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
  // Comparing inside EXPECT_TRUE keeps a failure readable; EXPECT_EQ would print both binary
  // bodies.
  EXPECT_TRUE(res->body == FileBytes()) << "body differs from the file";
}

// Both ends of a range are inclusive, so 0-99 is 100 bytes and the expected length is last - first
// + 1. With a file of 5000 bytes, "bytes=-100" means 4900 to 4999, and "bytes=4990-99999999" is
// cut to 4990-4999, ten bytes, announced as "bytes 4990-4999/5000". The last case asks for the
// final byte alone, where first and last are equal.
TEST_F(MediaTest, RangeAnswers206WithThoseBytes) {
  std::string file = FileBytes();
  size_t size = file.size();
  struct Case {
    std::string range;
    size_t first, last;
  } cases[] = {
      {"bytes=0-99", 0, 99},
      {"bytes=1000-", 1000, size - 1},
      {"bytes=-100", size - 100, size - 1},
      {"bytes=" + std::to_string(size - 10) + "-99999999", size - 10, size - 1},  // clamped to the end
      {"bytes=" + std::to_string(size - 1) + "-" + std::to_string(size - 1), size - 1, size - 1},
  };
  for (const Case& c : cases) {
    httplib::Result res = service_->Client().Get(MediaTarget(jpegSong_).c_str(), {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, 206) << c.range;
    EXPECT_EQ(res->get_header_value("Content-Range"),
              "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" + std::to_string(size))
        << c.range;
    EXPECT_TRUE(res->body == file.substr(c.first, c.last - c.first + 1)) << c.range << ": wrong bytes";
  }
}

// The last valid offset is size - 1, so a range starting at size is the nearest one that cannot be
// met; the second range lies far beyond. The answer gives "*" where the range would stand, plus
// the real size, from which a client can correct itself.
TEST_F(MediaTest, RangePastTheEndAnswers416) {
  size_t size = FileBytes().size();
  for (std::string range : {"bytes=" + std::to_string(size) + "-", std::string("bytes=99999999-")}) {
    httplib::Result res = service_->Client().Get(MediaTarget(jpegSong_).c_str(), {{"Range", range}});
    ASSERT_TRUE(res) << range;
    EXPECT_EQ(res->status, 416) << range;
    EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */" + std::to_string(size)) << range;
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject()) << range;
    EXPECT_EQ(json["code"].GetInt(), 416);
  }
}

// HTTP has a server ignore a range unit it does not know and send the whole file.
TEST_F(MediaTest, RangeInAnotherUnitIsIgnored) {
  // The last two have no "unit=" part at all: "bytes 0-5" lacks the equals sign and "0-5" lacks
  // the unit. They must be treated like a foreign unit, with a plain 200 and not an error.
  for (const char* range : {"items=0-5", "seconds=10-", "bytes 0-5", "0-5"}) {
    httplib::Result res = service_->Client().Get(MediaTarget(jpegSong_).c_str(), {{"Range", range}});
    ASSERT_TRUE(res) << range;
    EXPECT_EQ(res->status, 200) << range;
    EXPECT_FALSE(res->has_header("Content-Range")) << range;
    EXPECT_TRUE(res->body == FileBytes()) << range << ": not the whole file";
  }
  // The unit's name in any case is still bytes.
  httplib::Result res = service_->Client().Get(MediaTarget(jpegSong_).c_str(), {{"Range", "Bytes=0-9"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 206);
  EXPECT_TRUE(res->body == FileBytes().substr(0, 10));
}

// Only media is sent in parts: every other answer is whole and the same with
// any Range header, satisfiable or not, of any unit.
TEST_F(MediaTest, OtherAnswersIgnoreRanges) {
  const std::string id = std::to_string(jpegSong_);
  // The list mixes JSON replies, a picture and an address that does not exist, so error answers
  // are held to the same rule as good ones.
  const std::string targets[] = {"/search?keywords=with", "/song/detail?ids=" + id, "/lyric?id=" + id,
                                 "/cover/" + id + ".jpg", "/personal_fm",           "/no/such/thing"};
  // In order: a range that could be met, two ranges at once, a suffix, a start past the end, a
  // malformed range and a foreign unit. On the media route some of these would lead to 206 or 416.
  const char* ranges[] = {"bytes=0-10",       "bytes=0-5,10-20", "bytes=-5",
                          "bytes=100000000-", "bytes=abc",       "items=0-5"};
  for (const std::string& target : targets) {
    // The answer without a Range header is the yardstick for the six requests that follow.
    httplib::Result plain = service_->Client().Get(target.c_str());
    ASSERT_TRUE(plain) << target;
    for (const char* range : ranges) {
      SCOPED_TRACE(target + " " + range);
      httplib::Result res = service_->Client().Get(target.c_str(), {{"Range", range}});
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, plain->status);
      EXPECT_FALSE(res->has_header("Content-Range"));
      EXPECT_EQ(res->get_header_value("Content-Type"), plain->get_header_value("Content-Type"));
      // Two calls may list different songs, so only the number of entries can be compared here.
      if (target == "/personal_fm") {  // picked at random: the same shape
        rapidjson::Document json = ParseJson(res->body);
        ASSERT_TRUE(json.IsObject() && json["data"].IsArray()) << res->body.substr(0, 80);
        EXPECT_EQ(json["data"].Size(), ParseJson(plain->body)["data"].Size());
      } else {
        EXPECT_TRUE(res->body == plain->body) << res->body.substr(0, 80);
      }
    }
  }
}

// The two refusals differ. 400 means the route matched but the id is not a number in the expected
// form, as with "abc.mp3", a missing id, or a good id followed by ".wav". 404 means a well-formed
// id that no song has, such as 12345, or a path that matches no route. The body must be JSON
// repeating the status in each case.
TEST_F(MediaTest, UnknownMalformedAndTraversalLookingIdsAreRefused) {
  struct Case {
    std::string target;
    int status;
  } cases[] = {
      {"/song/media/outer/url?id=12345.mp3", 404},
      {"/song/media/outer/url", 400},
      {"/song/media/outer/url?id=", 400},
      {"/song/media/outer/url?id=.mp3", 400},
      {"/song/media/outer/url?id=abc.mp3", 400},
      {"/song/media/outer/url?id=" + std::to_string(jpegSong_) + ".wav", 400},
      {"/song/media/outer/url?id=../../../etc/passwd", 400},
      {"/song/media/outer/url?id=%2e%2e%2f%2e%2e%2fetc%2fpasswd", 400},
      {"/song/media/outer/url?id=/etc/passwd", 400},
      {"/cover/12345.jpg", 404},
      {"/cover/abc.jpg", 400},
      {"/cover/" + std::to_string(jpegSong_), 400},
      {"/cover/..%2f..%2fetc%2fpasswd", 404},  // decoded before routing: no such address
      {"/cover/../../etc/passwd", 404},
      {"/song/../../etc/passwd", 404},
      {"/etc/passwd", 404},
  };
  for (const Case& c : cases) {
    httplib::Result res = service_->Client().Get(c.target.c_str());
    ASSERT_TRUE(res) << c.target;
    EXPECT_EQ(res->status, c.status) << c.target;
    // A Unix password file has a "root:" entry, so finding that text would mean the file's
    // contents got out, whatever the status says.
    EXPECT_EQ(res->body.find("root:"), std::string::npos) << c.target;
    rapidjson::Document json = ParseJson(res->body);
    ASSERT_TRUE(json.IsObject()) << c.target;
    EXPECT_EQ(json["code"].GetInt(), c.status) << c.target;
  }
}

// Calling FakeJpeg(3) and FakePng(4) again with the fixture's arguments yields the expected bytes,
// so the makers must return the same output for the same number. The last two songs have to answer
// with the placeholder and its PNG type.
TEST_F(MediaTest, CoverIsTheEmbeddedPictureWithItsType) {
  struct Case {
    const char* title;
    std::string bytes;
    const char* type;
  } cases[] = {
      {"With JPEG", FakeJpeg(3), "image/jpeg"},
      {"With PNG", FakePng(4), "image/png"},
      {"Without Picture", library::PlaceholderCoverPng(), "image/png"},
      {"With WebP", library::PlaceholderCoverPng(), "image/png"},
  };
  for (const Case& c : cases) {
    uint64_t id = service_->IdOfTitle(c.title);
    // Follow the address the detail reply hands out, as the player does.
    httplib::Result detail = service_->Client().Get(("/song/detail?ids=" + std::to_string(id)).c_str());
    ASSERT_TRUE(detail);
    rapidjson::Document json = ParseJson(detail->body);
    std::string picUrl = json["songs"][0]["al"]["picUrl"].GetString();
    std::string prefix = "http://127.0.0.1:" + std::to_string(service_->port());
    ASSERT_EQ(picUrl.substr(0, prefix.size()), prefix) << c.title;
    httplib::Result res = service_->Client().Get(picUrl.substr(prefix.size()).c_str());
    ASSERT_TRUE(res) << c.title;
    EXPECT_EQ(res->status, 200) << c.title;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.title;
    EXPECT_TRUE(res->body == c.bytes) << c.title << ": wrong picture bytes";
  }
}

TEST(PlaceholderCoverTest, IsAWholePng) {
  const std::string& png = library::PlaceholderCoverPng();
  // A PNG signature takes 8 bytes and the IHDR chunk 25: 4 of length, 4 of type, 13 of data and 4
  // of checksum. The size must exceed those 33, which also keeps the substr calls below within the
  // string.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The type follows the 8 bytes of signature and the 4 bytes of chunk length.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The closing IEND chunk has no data, so its type is followed only by a 4-byte checksum and
  // starts 8 bytes from the end.
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST_F(MediaTest, ServesManyClientsAtOnce) {
  std::string file = FileBytes();
  std::string search = "/search?keywords=with";
  // The clients count their failures here and the test thread checks the total once they have been
  // joined; the counter is atomic because eight threads may raise it.
  std::atomic<int> failures = 0;
  std::vector<std::thread> clients;
  for (int t = 0; t < 8; ++t) {
    clients.emplace_back([&, t] {
      // Each thread has a client of its own and uses it for all its rounds.
      httplib::Client client = service_->Client();
      for (int i = 0; i < 15; ++i) {
        // Spreads the windows over the file: thread 2 in round 3 starts at 2 * 997 + 3 * 131 =
        // 2387, before the modulo. The modulo keeps first + 499 inside the file. The file must be
        // longer than 500 bytes, or the unsigned subtraction would wrap or give zero.
        size_t first = size_t(t * 997 + i * 131) % (file.size() - 500);
        std::string range = "bytes=" + std::to_string(first) + "-" + std::to_string(first + 499);
        httplib::Result media = client.Get(MediaTarget(jpegSong_).c_str(), {{"Range", range}});
        if (!media || media->status != 206 || media->body != file.substr(first, 500)) ++failures;
        httplib::Result found = client.Get(search.c_str());
        // All four titles match "with", "Without Picture" included, since a word also matches
        // inside a longer one.
        if (!found || found->status != 200 || found->body.find("\"songCount\":4") == std::string::npos)
          ++failures;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(failures, 0);
}

// A file replaced after the scan is not served: not what a link now points
// at, not a FIFO (opening it would block), not another file put in its place.
TEST(ReplacedFileTest, IsAnsweredWith404) {
  TempDir folder, elsewhere;
  const fs::path& dir = folder.path();
  fs::path secret = elsewhere.path() / "secret";
  std::ofstream(secret) << "secret bytes, not music";
  const char* titles[] = {"Linked", "Fifo", "Swapped", "Removed"};
  for (const char* title : titles)
    MakeSong(dir / (std::string(title) + ".mp3"), {title, {"A"}, "X", FakeJpeg(5)});
  MakeSong(elsewhere.path() / "other.mp3", {"Other", {"B"}, "Y", FakeJpeg(6)});
  // The service starts while the four songs are still in place, so its catalog knows them; the
  // changes below come after that.
  RunningService service(dir);

  fs::remove(dir / "Linked.mp3");
  fs::create_symlink(secret, dir / "Linked.mp3");
  fs::remove(dir / "Fifo.mp3");
  ASSERT_EQ(mkfifo((dir / "Fifo.mp3").c_str(), 0600), 0);
  fs::copy_file(elsewhere.path() / "other.mp3", dir / "new.tmp");  // a new inode, while the old one lives
  // Renaming over the old file swaps it in one step. Removing the old one first could let its
  // inode number be reused for the new file, and the two would no longer be sure to differ.
  fs::rename(dir / "new.tmp", dir / "Swapped.mp3");
  fs::remove(dir / "Removed.mp3");

  httplib::Client client = service.Client();
  // Turns an open that blocks on the FIFO into a failed request after 3 seconds instead of a test
  // that hangs.
  client.set_read_timeout(3);
  for (const char* title : titles) {
    // The ids still resolve after the changes, so the 404 below concerns the file and not an
    // unknown id.
    std::string id = std::to_string(service.IdOfTitle(title));
    httplib::Result media = client.Get(("/song/media/outer/url?id=" + id + ".mp3").c_str());
    ASSERT_TRUE(media) << title << ": no answer";
    EXPECT_EQ(media->status, 404) << title;
    EXPECT_EQ(media->body.find("secret"), std::string::npos) << title;
    // The cover falls back to our placeholder.
    httplib::Result cover = client.Get(("/cover/" + id + ".jpg").c_str());
    ASSERT_TRUE(cover) << title << ": no answer";
    EXPECT_EQ(cover->status, 200) << title;
    EXPECT_TRUE(cover->body == library::PlaceholderCoverPng()) << title;
  }
}

// Makes a JPEG that is large for its dimensions, because random pixels hardly compress. The fixed
// seed gives the same picture on each run.
std::string NoiseJpeg(int width, int height) {
  std::mt19937 random(3);
  std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
  for (unsigned char& p : pixels) p = (unsigned char)(random());
  std::string jpeg;
  // The writer calls the lambda several times with a piece of the output each time, and passes the
  // address of jpeg back as its first argument, so the pieces are appended in order.
  stbi_write_jpg_to_func(
      [](void* out, void* data, int size) { static_cast<std::string*>(out)->append((char*)data, size); },
      &jpeg, width, height, 3, pixels.data(), 95);
  return jpeg;
}

// A PNG signature and header claiming the size, and no pixels.
std::string PngHeader(uint32_t width, uint32_t height) {
  // The length 16 is given because the literal holds zero bytes, at which a plain C string would
  // end: 8 bytes of signature, 4 of chunk length and 4 of type.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // PNG stores numbers with the high byte first, so 16000, or 0x3E80, is written as 00 00 3E 80.
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) png += char((value >> shift) & 0xFF);
  return png + std::string("\x08\x02\0\0\0\0\0\0\0", 9) + std::string(100, '\0');
}

TEST(LargeCoverTest, IsScaledDownOrReplacedByThePlaceholder) {
  TempDir folder;
  std::string photo = NoiseJpeg(2400, 1600);
  // The photo must be over the limit, or it would not show that an oversized cover is handled.
  ASSERT_GT(photo.size(), library::kMaxCoverBytes);
  std::string junk = FakeJpeg(7) + std::string(8 << 20, 'j');
  // The longer side shrinks to 1000 and the other in proportion: 1600 * 1000 / 2400 = 666.7,
  // rounded to 667. The giant's header claims 16000 by 16000, which at three bytes a pixel would
  // decode to 768,000,000 bytes, though the file itself is tiny. The junk is 8 MiB that does not
  // decode as a picture.
  struct Case {
    const char* title;
    std::string picture;
    int width, height;  // of the cover served; 0 for the placeholder
  } cases[] = {
      {"Photo", photo, 1000, 667},
      {"Giant", PngHeader(16000, 16000), 0, 0},
      {"Junk", junk, 0, 0},
  };
  for (const Case& c : cases)
    MakeSong(folder.path() / (std::string(c.title) + ".mp3"), {c.title, {"A"}, "X", c.picture});
  RunningService service(folder.path());
  for (const Case& c : cases) {
    std::string target = "/cover/" + std::to_string(service.IdOfTitle(c.title)) + ".jpg";
    // A burst of requests for one cover gets the same picture.
    std::vector<std::string> bodies(8);
    std::vector<std::thread> clients;
    for (std::string& body : bodies) {
      // The captured body refers to an element of the vector, not to the loop's own variable, so
      // it stays valid after the iteration. Each thread writes a different element and the vector
      // is not resized, so no lock is needed.
      clients.emplace_back([&] {
        httplib::Result res = service.Client().Get(target.c_str());
        // A failed request leaves its body empty. If only some fail, the comparison with the first
        // body shows it; if all do, the checks on the served picture fail.
        if (res && res->status == 200) body = res->body;
      });
    }
    for (std::thread& client : clients) client.join();
    for (const std::string& body : bodies) EXPECT_TRUE(body == bodies[0]) << c.title;
    const std::string& served = bodies[0];
    EXPECT_LE(served.size(), library::kMaxCoverBytes) << c.title;
    if (c.width == 0) {
      EXPECT_TRUE(served == library::PlaceholderCoverPng()) << c.title;
      continue;
    }
    int width = 0, height = 0, channels = 0;
    // Reads the dimensions from the picture's header without decoding the pixels.
    ASSERT_TRUE(stbi_info_from_memory(reinterpret_cast<const unsigned char*>(served.data()),
                                      int(served.size()), &width, &height, &channels))
        << c.title;
    EXPECT_EQ(width, c.width) << c.title;
    EXPECT_EQ(height, c.height) << c.title;
  }
}

}  // namespace
}  // namespace library_test

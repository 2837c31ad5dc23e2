// Every format of a collection scanned, its cover found and its stream served
// with its own type and byte ranges, the files encoded here.
#include <gtest/gtest.h>

#include <fstream>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "encoded_songs.h"
#include "library_fixture.h"
#include "platform/win32.h"

namespace library_test {
namespace {

// `file` is the path below the music folder and also the title tagged into the song, which is how
// the tests find its id. `type` is the whole Content-Type expected.
struct FormatCase {
  const char* file;
  Encoding encoding;
  const char* type;
};

// The order matters: cover seeds are dealt out along this table in the setup and counted again the
// same way in the test. The WAV has a folder to itself, so its cover.jpg lies beside no other
// song.
const FormatCase kFormats[] = {
    {"flac/song.flac", Encoding::kFlac, "audio/flac"},
    {"vorbis/song.ogg", Encoding::kVorbis, "audio/ogg"},
    {"vorbis/other.oga", Encoding::kVorbis, "audio/ogg"},
    {"opus/song.opus", Encoding::kOpus, "audio/ogg; codecs=opus"},
    {"aac/song.m4a", Encoding::kAac, "audio/mp4"},
    // WAV carries no picture here: its cover is the folder's.
    {"wav/song.wav", Encoding::kWav, "audio/wav"},
};

// The folder and the service are made once for the suite, since encoding is slow work to repeat,
// and the tests share them without changing them.
class FormatsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    // One seed a song, from 10 for the FLAC to 15 for the WAV and 16 for the MP3, so a cover
    // served for the wrong song differs in its bytes.
    int seed = 10;
    for (const FormatCase& format : kFormats) {
      fs::path path = folder_->path() / format.file;
      EncodeSong(path, format.encoding);
      std::string picture = format.encoding == Encoding::kWav ? "" : FakeJpeg(seed);
      TagEncodedSong(path, format.encoding, format.file, picture);
      if (format.encoding == Encoding::kWav) {
        // The temporary stream closes at the end of the statement, so the picture is complete on
        // disk before the scan.
        std::ofstream(path.parent_path() / "cover.jpg", std::ios::binary) << FakeJpeg(seed);
      }
      ++seed;
    }
    MakeSong(folder_->path() / "mp3/song.mp3", {"mp3/song.mp3", {"Band"}, "Formats", FakeJpeg(seed)});
    // Not a song, whatever its name says.
    std::ofstream(folder_->path() / "broken.flac") << "not audio";
    // The scan runs in this constructor, so the files above must all exist by now.
    service_ = new RunningService(folder_->path());
  }
  static void TearDownTestSuite() {
    // The service goes first: its thread must have ended before the folder it serves from is
    // removed.
    delete service_;
    delete folder_;
  }
  static TempDir* folder_;
  static RunningService* service_;
};

TempDir* FormatsTest::folder_;
RunningService* FormatsTest::service_;

TEST_F(FormatsTest, EachFormatIsScannedCoveredAndStreamedWithItsType) {
  std::vector<FormatCase> all(std::begin(kFormats), std::end(kFormats));
  // The encoding is only a filler here, as this test never reads it. The MP3 comes last to meet
  // seed 16, as in the setup.
  all.push_back({"mp3/song.mp3", Encoding::kWav, "audio/mpeg"});
  int seed = 10;
  for (const FormatCase& format : all) {
    SCOPED_TRACE(format.file);
    uint64_t id = service_->IdOfTitle(format.file);
    const library::Song* song = service_->catalog().Find(id);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->artists, std::vector<std::string>{"Band"});
    EXPECT_EQ(song->album, "Formats");
    // Wide bounds around one second, since encoders and MP3 frames don't cut a song to the exact
    // millisecond.
    EXPECT_GT(song->durationMs, 500);
    EXPECT_LT(song->durationMs, 1500);

    httplib::Result cover = service_->Client().Get(("/cover/" + std::to_string(id) + ".jpg").c_str());
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/jpeg");
    // The seed moves on with each song. A failed ASSERT above leaves the whole test, so the count
    // can't slip against the table.
    EXPECT_TRUE(cover->body == FakeJpeg(seed++)) << "another picture was served";

    // The address keeps its ".mp3" whatever the format; the type says what it is.
    std::string media = "/song/media/outer/url?id=" + std::to_string(id) + ".mp3";
    std::string bytes = ReadFile(folder_->path() / format.file);
    httplib::Result whole = service_->Client().Get(media.c_str());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->get_header_value("Content-Type"), format.type);
    EXPECT_TRUE(whole->body == bytes);
    // Both ends of a byte range are included: 10 to 109 is 100 bytes, the same as substr(10, 100).
    httplib::Result range = service_->Client().Get(media.c_str(), {{"Range", "bytes=10-109"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->get_header_value("Content-Type"), format.type);
    EXPECT_TRUE(range->body == bytes.substr(10, 100));
  }
  EXPECT_EQ(service_->catalog().songs.size(), all.size()) << "the broken FLAC is skipped";
}

// The reply starts out empty, so a command that writes nothing back reads as an empty string.
std::string Ask(const std::string& command) {
  char reply[100] = "";
  mciSendStringA(command.c_str(), reply, sizeof reply, nullptr);
  return reply;
}

// Asks about every 50 ms for up to ten seconds, and gives false if the mode never came.
bool WaitForMode(const std::string& alias, const std::string& mode) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
    if (Ask("status " + alias + " mode") == mode) return true;
  }
  return false;
}

// The player's sound device opens each format at its ".mp3" address, knows its
// length and plays it to the end (AAC needs its decoder, from gstreamer1.0-libav).
TEST_F(FormatsTest, EachFormatPlaysThroughTheSoundDevice) {
  // With sync=true the fake sink takes sound at the pace of the clock, so a song of one second
  // plays for about one second, with no sound hardware needed.
  setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.file);
    const std::string url = "http://127.0.0.1:" + std::to_string(service_->port()) +
                            "/song/media/outer/url?id=" + std::to_string(service_->IdOfTitle(format.file)) +
                            ".mp3";
    ASSERT_EQ(mciSendStringA(("open \"" + url + "\" type mpegvideo alias song").c_str(), nullptr, 0, nullptr),
              0u);
    const long length = std::strtol(Ask("status song length").c_str(), nullptr, 10);
    EXPECT_NEAR(length, 1000, 150);
    EXPECT_EQ(mciSendStringA("play song", nullptr, 0, nullptr), 0u);
    EXPECT_TRUE(WaitForMode("song", "stopped")) << "did not play to its end";
    // At the end the position must equal the reported length exactly, though the length itself may
    // be 150 ms off above.
    EXPECT_EQ(std::strtol(Ask("status song position").c_str(), nullptr, 10), length);
    // Each pass opens under the same alias, so it has to be given up before the next song.
    mciSendStringA("close song", nullptr, 0, nullptr);
  }
}

}  // namespace
}  // namespace library_test

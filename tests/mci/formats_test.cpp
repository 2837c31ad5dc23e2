// The music service's formats, played through the sound device at an address
// ending in ".mp3" as the service's are, with the service's type.
#include <gtest/gtest.h>
#include <httplib.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include "media_fixture.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

using namespace std::chrono_literals;

// One row drives three things: name becomes part of the temp file names and of the test name, so
// it must be unique and hold only letters, digits and underscores; encoder is spliced into a
// gst-launch pipeline; type is sent as the Content-Type.
struct Format {
  const char* name;
  const char* encoder;  // as the service's formats test encodes
  const char* type;
};

const Format kFormats[] = {
    {"mp3", "lamemp3enc target=bitrate bitrate=128 cbr=true ! xingmux", "audio/mpeg"},
    {"flac", "flacenc", "audio/flac"},
    {"vorbis", "vorbisenc ! oggmux", "audio/ogg"},
    {"aac", "avenc_aac ! mp4mux", "audio/mp4"},
    {"opus", "opusenc ! oggmux", "audio/ogg; codecs=opus"},
    {"wav", "wavenc", "audio/wav"},
};

constexpr int kToneMs = 4000;

// A 440 Hz tone of kToneMs, in tenths of a second at 48 kHz (Opus's own rate).
std::string EncodeTone(const Format& format) {
  const std::string path = Song().dir + "/tone-" + format.name;
  // With kToneMs at 4000 this asks for 40 buffers of 4800 samples, which is 192000 samples or 4 s
  // at 48 kHz. The division drops any remainder, so kToneMs has to be a multiple of 100.
  const std::string command = "gst-launch-1.0 -q audiotestsrc freq=440 samplesperbuffer=4800 num-buffers=" +
                              std::to_string(kToneMs / 100) + " ! audio/x-raw,rate=48000 ! audioconvert ! " +
                              format.encoder + " ! filesink location='" + path + "' >/dev/null 2>&1";
  // A failed pipeline yields an empty string, which SetUp turns into a failed assertion naming the
  // format.
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Formats : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    bytes_ = EncodeTone(GetParam());
    ASSERT_FALSE(bytes_.empty()) << "cannot encode " << GetParam().name;
    const char* type = GetParam().type;
    // The route is matched on the path alone, without the query that Url() appends. The type is
    // captured here so that the handler, which runs on a server thread, need not ask for the
    // test's parameter.
    server_.Get("/song/media/outer/url", [this, type](const httplib::Request&, httplib::Response& res) {
      res.set_content(bytes_, type);
    });
    // Binding comes before the thread starts, so port_ is fixed before anyone calls Url(). The
    // thread then stays in the listen loop until TearDown stops the server.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    window_ = MakeNoteListener();
  }
  // The order matters: the song is closed and its work items run out while the window and the
  // server still exist. Stopping the server ends the listen loop, without which the join would not
  // return.
  void TearDown() override {
    Send("close song");
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    DestroyWindow(window_);
    server_.stop();
    thread_.join();
  }
  // Only the query ends in ".mp3", so for every format but MP3 the ending contradicts the
  // Content-Type.
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/song/media/outer/url?id=7.mp3";
  }
  MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, window_); }
  std::string Ask(const std::string& command) {
    char reply[100] = "";
    EXPECT_EQ(mciSendStringA(command.c_str(), reply, sizeof reply, nullptr), 0u) << command;
    return reply;
  }
  long Number(const std::string& command) { return std::strtol(Ask(command).c_str(), nullptr, 10); }
  // Pumps the notes in while it polls, as the player's timer does.
  bool WaitFor(const std::function<bool()>& done) { return platform_testing::PumpUntil(done, 15000); }

  std::string bytes_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  HWND window_ = nullptr;
};

TEST_P(Formats, PlaysFromStartToEndAsTheSong) {
  const std::string wav = Song().dir + "/played-" + GetParam().name + ".wav";
  // This sink writes the decoded sound to a WAV file, which is how the test can measure what was
  // played. It is set before the open.
  setenv("SONABRI_AUDIO_SINK",
         ("audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink location=" + wav).c_str(), 1);
  ASSERT_EQ(Send("open \"" + Url() + "\" type mpegvideo alias song"), 0u);
  EXPECT_NEAR(Number("status song length"), kToneMs, 150) << "the bar would show a wrong length";
  ASSERT_EQ(Send("play song notify"), 0u);
  ASSERT_TRUE(WaitFor([] { return !Heard().empty(); })) << "the end of the song was never notified";
  EXPECT_EQ(Heard().front().first, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(Ask("status song mode"), "stopped");
  // The song is closed before StatWav reads the file. The tolerances then accept 3.85 to 4.15 s
  // and 420 to 460 Hz.
  ASSERT_EQ(Send("close song"), 0u);
  WavStat played = StatWav(wav);
  EXPECT_NEAR(played.seconds, kToneMs / 1000.0, 0.15) << "the song did not play whole";
  EXPECT_NEAR(played.hz, 440, 20) << "what played is not the song";
  EXPECT_GT(played.rms, 0.1) << "the song played silent";
}

TEST_P(Formats, SeeksAndPlaysOnToTheEnd) {
  // With sync=true the sink follows the clock, so the position advances at playing speed and can
  // be compared with times.
  setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
  ASSERT_EQ(Send("open \"" + Url() + "\" type mpegvideo alias song"), 0u);
  const long length = Number("status song length");
  ASSERT_EQ(Send("play song"), 0u);
  ASSERT_TRUE(WaitFor([this] { return Number("status song position") > 300; })) << "the song does not play";
  // One seek goes forward, one back. After the first the position is past 2900; after the second
  // it must pass 1200 yet still be below 2300, so a song that ignored the backward seek fails.
  for (long target : {2500L, 800L}) {
    ASSERT_EQ(Send("play song from " + std::to_string(target) + " to " + std::to_string(length)), 0u);
    EXPECT_GE(Number("status song position"), target);
    ASSERT_TRUE(WaitFor([&] { return Number("status song position") > target + 400; }))
        << "the song stalled after a seek to " << target;
    EXPECT_LT(Number("status song position"), target + 1500) << "the seek to " << target << " did not land";
  }
  // Emptied so that the first note found below belongs to the play that follows.
  Heard().clear();
  ASSERT_EQ(Send("play song from 3000 notify"), 0u);
  ASSERT_TRUE(WaitFor([] { return !Heard().empty(); })) << "the end after a seek was never notified";
  EXPECT_EQ(Heard().front().first, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(Number("status song position"), length);
}

INSTANTIATE_TEST_SUITE_P(Service, Formats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

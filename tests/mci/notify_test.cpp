// MCI's notify: an open that does not hold up its caller, and MM_MCINOTIFY
// for opens and plays as a callback window receives it, driven by the
// stream itself (the end of the song), not by anyone asking the device.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "media_fixture.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace {

class Notify : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1);
    window_ = MakeNoteListener();
  }
  void TearDown() override {
    Send("close now_mp3");
    platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 20000);
    DestroyWindow(window_);
  }
  MCIERROR Send(const std::string& command) { return mciSendStringA(command.c_str(), nullptr, 0, window_); }
  std::string Ask(const std::string& command, MCIERROR* error) {
    char reply[100] = "";
    *error = mciSendStringA(command.c_str(), reply, sizeof reply, nullptr);
    return reply;
  }
  std::string Open(const std::string& path, const std::string& flags) {
    return "open \"" + server.Url(path) + "\" type mpegvideo alias now_mp3 " + flags;
  }
  // Waits for `count` notes, then a little more for any that should not come.
  static const std::vector<Note>& HearAfterwards(size_t count) {
    platform_testing::PumpUntil([count] { return Heard().size() >= count; }, 10000);
    platform_testing::PumpUntil([] { return false; }, 300);
    return Heard();
  }

  MediaServer server;
  HWND window_ = nullptr;
};

TEST_F(Notify, OpenReturnsAtOnceAndAnswersWhenTheStreamIsReady) {
  ASSERT_EQ(Send(Open("/held.mp3", "notify")), 0u);
  const MCIDEVICEID id = mciGetDeviceIDA("now_mp3");
  EXPECT_NE(id, 0u) << "the alias is not taken while the open runs";
  MCIERROR error = 0;
  Ask("status now_mp3 length", &error);
  EXPECT_EQ(error, MCIERR_DEVICE_NOT_READY) << "the open held up its caller until the stream was ready";
  EXPECT_EQ(Send(Open("/song.mp3", "notify")), MCIERR_DUPLICATE_ALIAS);
  platform_testing::PumpMessages();
  EXPECT_TRUE(Heard().empty());

  server.ReleaseHeld();
  EXPECT_EQ(HearAfterwards(1), (std::vector<Note>{{MCI_NOTIFY_SUCCESSFUL, id}}));
  EXPECT_EQ(Ask("status now_mp3 length", &error), std::to_string(kSongMs));
  EXPECT_EQ(error, 0u);
}

TEST_F(Notify, OpenThatFailsOrIsClosedFirst) {
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x.mp3";
  ASSERT_EQ(Send("open \"" + unreachable + "\" type mpegvideo alias now_mp3 notify"), 0u);
  MCIDEVICEID failed = mciGetDeviceIDA("now_mp3");
  EXPECT_EQ(HearAfterwards(1), (std::vector<Note>{{MCI_NOTIFY_FAILURE, failed}}));
  MCIERROR error = 0;
  Ask("status now_mp3 length", &error);
  EXPECT_EQ(error, MCIERR_INVALID_DEVICE_NAME) << "a failed open keeps its alias";

  Heard().clear();
  ASSERT_EQ(Send(Open("/held.mp3", "notify")), 0u);
  MCIDEVICEID closed = mciGetDeviceIDA("now_mp3");
  ASSERT_EQ(Send("close now_mp3"), 0u);
  platform_testing::PumpMessages();
  EXPECT_EQ(Heard(), (std::vector<Note>{{MCI_NOTIFY_ABORTED, closed}}))
      << "a close gives the open up at once";
  server.ReleaseHeld();
  platform_testing::PumpUntil([] { return platform_testing::WorkItemsRunning() == 0; }, 10000);
  EXPECT_EQ(HearAfterwards(1).size(), 1u) << "the given-up open still answered";
  EXPECT_EQ(mciGetDeviceIDA("now_mp3"), 0u);

  Heard().clear();
  ASSERT_EQ(Send(Open("/song.mp3", "wait notify")), 0u);
  EXPECT_EQ(Ask("status now_mp3 length", &error), std::to_string(kSongMs)) << "wait opens before returning";
  EXPECT_EQ(HearAfterwards(1), (std::vector<Note>{{MCI_NOTIFY_SUCCESSFUL, mciGetDeviceIDA("now_mp3")}}));
}

// Each case plays the song near its end (or not), does something, and
// expects these notes in order, every one for the device.
TEST_F(Notify, PlayAnswersAtTheEndOrWhenSupersededOrAborted) {
  const std::string nearEnd = " from " + std::to_string(kSongMs - 400);
  const struct {
    const char* what;
    std::vector<std::string> commands;
    std::vector<WPARAM> notes;
  } cases[] = {
      {"end of the song", {"play now_mp3" + nearEnd + " notify"}, {MCI_NOTIFY_SUCCESSFUL}},
      {"end of the range", {"play now_mp3 from 1000 to 1300 notify"}, {MCI_NOTIFY_SUCCESSFUL}},
      {"paused", {"play now_mp3 notify", "pause now_mp3"}, {MCI_NOTIFY_ABORTED}},
      {"closed", {"play now_mp3 notify", "close now_mp3"}, {MCI_NOTIFY_ABORTED}},
      {"seek without notify", {"play now_mp3 notify", "play now_mp3 from 3000"}, {MCI_NOTIFY_ABORTED}},
      {"a newer notify",
       {"play now_mp3 notify", "play now_mp3" + nearEnd + " notify"},
       {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}},
      {"a plain play leaves it",
       {"play now_mp3" + nearEnd + " notify", "play now_mp3"},
       {MCI_NOTIFY_SUCCESSFUL}},
      {"already at the end",
       {"play now_mp3 from 7900 to 8000", "wait stopped", "play now_mp3 notify"},
       {MCI_NOTIFY_SUCCESSFUL}},
  };
  for (const auto& c : cases) {
    Send("close now_mp3");
    ASSERT_EQ(Send(Open("/song.mp3", "")), 0u) << c.what;
    const MCIDEVICEID id = mciGetDeviceIDA("now_mp3");
    Heard().clear();
    for (const std::string& command : c.commands) {
      if (command == "wait stopped") {
        MCIERROR error = 0;
        platform_testing::PumpUntil([&] { return Ask("status now_mp3 mode", &error) == "stopped"; }, 5000);
        continue;
      }
      ASSERT_EQ(Send(command), 0u) << c.what << ": " << command;
    }
    // Only the message loop runs now: the end must come from the stream.
    std::vector<Note> expected;
    for (WPARAM note : c.notes) expected.emplace_back(note, id);
    EXPECT_EQ(HearAfterwards(expected.size()), expected) << c.what;
  }
}

// The server drops the stream after 40 % and answers its resume with 404:
// what arrived plays out, and the play's notify hears of the failure.
TEST_F(Notify, APlayWhoseStreamBreaksAnswersFailure) {
  ASSERT_EQ(Send(Open("/gone.mp3", "")), 0u);
  const MCIDEVICEID id = mciGetDeviceIDA("now_mp3");
  ASSERT_EQ(Send("play now_mp3 notify"), 0u);
  EXPECT_EQ(HearAfterwards(1), (std::vector<Note>{{MCI_NOTIFY_FAILURE, id}}));
  MCIERROR error = 0;
  EXPECT_EQ(Ask("status now_mp3 mode", &error), "stopped");
}

// No command waits for the network. A play on a stream that broke reopens it
// on the device's own work item; a seek waits for no server; status answers
// what was asked for meanwhile. The server holds the reopen and the seek for
// up to 10 s; the old device waited for them up to 15 s and 5 s.
TEST_F(Notify, PlayAndSeekNeverWaitForTheServer) {
  using Clock = std::chrono::steady_clock;
  constexpr auto Generous = std::chrono::seconds(2);
  MCIERROR error = 0;
  ASSERT_EQ(Send(Open("/breakheld.mp3", "")), 0u);
  ASSERT_EQ(Send("play now_mp3"), 0u);
  ASSERT_TRUE(
      platform_testing::PumpUntil([&] { return Ask("status now_mp3 mode", &error) == "stopped"; }, 10000))
      << "the stream did not break";
  const MCIDEVICEID id = mciGetDeviceIDA("now_mp3");
  auto before = Clock::now();
  ASSERT_EQ(Send("play now_mp3 from 500 notify"), 0u);
  EXPECT_LT(Clock::now() - before, Generous) << "play waited for the stream to open anew";
  EXPECT_EQ(server.HeldAnswered(), 0) << "play returned only once the server answered";
  EXPECT_EQ(Ask("status now_mp3 mode", &error), "playing");
  EXPECT_EQ(Ask("status now_mp3 position", &error), "500");
  EXPECT_EQ(Ask("status now_mp3 volume", &error), "1000");
  server.ReleaseHeld();
  EXPECT_TRUE(platform_testing::PumpUntil(
      [&] { return std::stol("0" + Ask("status now_mp3 position", &error)) > 800; }, 10000))
      << "the reopened stream does not play from where it was asked to";
  EXPECT_EQ(Ask("status now_mp3 mode", &error), "playing");
  Send("close now_mp3");
  EXPECT_EQ(HearAfterwards(1), (std::vector<Note>{{MCI_NOTIFY_ABORTED, id}}));

  MediaServer seeks;
  ASSERT_EQ(Send("open \"" + seeks.Url("/heldrange.mp3") + "\" type mpegvideo alias now_mp3"), 0u);
  ASSERT_EQ(Send("play now_mp3"), 0u);
  before = Clock::now();
  ASSERT_EQ(Send("play now_mp3 from 4000 to 8000"), 0u);
  EXPECT_LT(Clock::now() - before, Generous) << "a seek waited for the server";
  EXPECT_EQ(seeks.HeldAnswered(), 0);
  EXPECT_EQ(Ask("status now_mp3 position", &error), "4000") << "a seek in flight is reported at its target";
  seeks.ReleaseHeld();
  EXPECT_TRUE(platform_testing::PumpUntil(
      [&] { return std::stol("0" + Ask("status now_mp3 position", &error)) > 4200; }, 10000))
      << "the stream does not play on after the seek";
}

}  // namespace

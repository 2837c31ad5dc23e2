// The sound device played for real: MP3 over loopback HTTP through GStreamer
// into a clocked silent sink.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <thread>
#include "media_fixture.h"
#include "platform/mci/mci.h"

namespace {

using namespace std::chrono_literals;

MCIERROR Send(const std::string& command) {
    return mciSendStringA(command.c_str(), nullptr, 0, nullptr);
}

std::string Ask(const std::string& command, MCIERROR* error = nullptr) {
    char reply[100] = "";
    MCIERROR result = mciSendStringA(command.c_str(), reply, sizeof reply, nullptr);
    if (error) *error = result;
    return reply;
}

long AskNumber(const std::string& command) {
    MCIERROR error = 0;
    std::string reply = Ask(command, &error);
    EXPECT_EQ(error, 0u) << command;
    return std::strtol(reply.c_str(), nullptr, 10);
}

std::string OpenCommand(const std::string& url, const std::string& alias = "now_mp3") {
    return "open \"" + url + "\" type mpegvideo alias " + alias;
}

// Polls the mode, as the player's timer does, until it reads `mode`.
bool WaitForMode(const std::string& alias, const std::string& mode, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Ask("status " + alias + " mode") == mode) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class SoundDevice : public ::testing::Test {
protected:
    void SetUp() override { setenv("SONABRI_AUDIO_SINK", "fakesink sync=true", 1); }
    void TearDown() override {
        Send("close now_mp3");
        Send("close other");
    }
    MediaServer server;
};

TEST_F(SoundDevice, OpenAnswersLengthAtOnce) {
    ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
    EXPECT_NEAR(AskNumber("status now_mp3 length"), kSongMs, 100);
    EXPECT_EQ(AskNumber("status now_mp3 position"), 0);
    EXPECT_EQ(Ask("status now_mp3 volume"), "1000");
    EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");
}

TEST_F(SoundDevice, PositionFollowsTheClockAndPauseHoldsIt) {
    ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
    ASSERT_EQ(Send("play now_mp3"), 0u);
    std::this_thread::sleep_for(1200ms);
    long playing = AskNumber("status now_mp3 position");
    EXPECT_GT(playing, 700);
    EXPECT_LT(playing, 2500);
    EXPECT_EQ(Ask("status now_mp3 mode"), "playing");

    ASSERT_EQ(Send("Pause now_mp3"), 0u);
    long paused = AskNumber("status now_mp3 position");
    std::this_thread::sleep_for(600ms);
    EXPECT_NEAR(AskNumber("status now_mp3 position"), paused, 30) << "the position moved while paused";
    EXPECT_EQ(Ask("status now_mp3 mode"), "paused");

    ASSERT_EQ(Send("play now_mp3"), 0u);
    std::this_thread::sleep_for(600ms);
    long resumed = AskNumber("status now_mp3 position");
    EXPECT_GT(resumed, paused + 300) << "play did not continue from the paused position";
    EXPECT_LT(resumed, paused + 1500);
}

TEST_F(SoundDevice, PlayFromSeeksAndToStopsThere) {
    ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
    ASSERT_EQ(Send("play now_mp3 from 5000 to 6000"), 0u);
    EXPECT_NEAR(AskNumber("status now_mp3 position"), 5000, 100) << "position right after the seek";
    std::this_thread::sleep_for(400ms);
    long early = AskNumber("status now_mp3 position");
    EXPECT_GT(early, 5100);
    EXPECT_LT(early, 6000);

    ASSERT_TRUE(WaitForMode("now_mp3", "stopped", 3000ms)) << "play did not stop at its 'to'";
    EXPECT_NEAR(AskNumber("status now_mp3 position"), 6000, 50);
    std::this_thread::sleep_for(300ms);
    EXPECT_NEAR(AskNumber("status now_mp3 position"), 6000, 50);

    ASSERT_EQ(Send("play now_mp3"), 0u) << "a plain play goes on from the stop";
    std::this_thread::sleep_for(500ms);
    EXPECT_GT(AskNumber("status now_mp3 position"), 6200);

    ASSERT_EQ(Send("play now_mp3 from 1000"), 0u) << "seeking backwards";
    EXPECT_NEAR(AskNumber("status now_mp3 position"), 1000, 100);
}

TEST_F(SoundDevice, EndOfStreamKeepsThePositionAtTheEnd) {
    ASSERT_EQ(Send(OpenCommand(server.Url("/song.mp3"))), 0u);
    long length = AskNumber("status now_mp3 length");
    ASSERT_EQ(Send("play now_mp3 from " + std::to_string(length - 400)), 0u);
    ASSERT_TRUE(WaitForMode("now_mp3", "stopped", 3000ms));
    EXPECT_EQ(AskNumber("status now_mp3 position"), length);

    ASSERT_EQ(Send("play now_mp3"), 0u);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(AskNumber("status now_mp3 position"), length);
    EXPECT_EQ(Ask("status now_mp3 mode"), "stopped");

    // The player's seek at the end of a song: from somewhere to the length.
    ASSERT_EQ(Send("play now_mp3 from 2000 to " + std::to_string(length)), 0u);
    EXPECT_NEAR(AskNumber("status now_mp3 position"), 2000, 100);
    EXPECT_EQ(Ask("status now_mp3 mode"), "playing");
}

}  // namespace

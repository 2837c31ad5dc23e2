// A session bus that stops answering (its daemon stopped by SIGSTOP: the
// socket still takes connections and data) never holds the end of the
// program: the media controls let go of it within a second or so, whether it
// froze while they were connecting or while they were on it with changes to send.
#include <gtest/gtest.h>

#include <memory>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>  // also std::chrono: <chrono> itself does not build for GBK literals
#include <string>
#include <thread>

#include "desktop/media_controls.h"
#include "player/player_commands.h"
#include "player/player_record.h"
#include "session_bus_fixture.h"

namespace {

using test_fixture::PumpUntil;

// The stop runs on a thread of its own, so a stop the bus holds fails the
// test instead of hanging it (the old stop waited 25 s, or for good); the
// daemon is ended first, as the fixture can no longer do it.
void ExpectStopWithin(std::chrono::seconds limit, int daemonPid) {
  std::promise<void> stopped;
  std::future<void> done = stopped.get_future();
  const auto started = std::chrono::steady_clock::now();
  std::thread([&stopped] {
    StopMediaControls();
    stopped.set_value();
  }).detach();
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "StopMediaControls still waits on a frozen bus after %lld s\n",
                 static_cast<long long>(limit.count()));
    kill(daemonPid, SIGCONT);
    kill(daemonPid, SIGTERM);
    std::_Exit(1);
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::printf("stopped in %lld ms\n", static_cast<long long>(ms.count()));
}

class MprisFrozenBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = std::make_unique<test_fixture::SessionBus>();
    ASSERT_NE(bus_->Client(), nullptr) << "no private session bus (dbus-daemon)";
    recorder_ = test_fixture::CommandRecorder();
  }
  void TearDown() override {
    if (bus_ && bus_->DaemonPid() > 0) kill(bus_->DaemonPid(), SIGCONT);
  }
  void Freeze() { ASSERT_EQ(kill(bus_->DaemonPid(), SIGSTOP), 0); }

  std::unique_ptr<test_fixture::SessionBus> bus_;
  HWND recorder_ = nullptr;
};

TEST_F(MprisFrozenBusTest, FrozenWhileConnecting) {
  Freeze();
  StartMediaControls(recorder_);
  ExpectStopWithin(std::chrono::seconds(3), bus_->DaemonPid());
}

TEST_F(MprisFrozenBusTest, FrozenWhileOnTheBusWithChangesToSend) {
  StartMediaControls(recorder_);
  ASSERT_TRUE(PumpUntil([this] { return bus_->PlayerOnBus(); })) << "the player never took its bus name";
  Freeze();
  for (int i = 0; i < 50; ++i) {
    PlayerRecord.songId = PlayerRecord.song.id = 1000 + i;
    PlayerRecord.song.title = PlayerRecord.title = "song " + std::to_string(i);
    PublishPlayerState(i % 2 == 0);
  }
  ExpectStopWithin(std::chrono::seconds(3), bus_->DaemonPid());
}

}  // namespace

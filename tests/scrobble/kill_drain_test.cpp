// A player killed (SIGKILL) at random moments while it drains its kept listens:
// afterwards a new start sends the rest; no listen is lost, and a listen the
// server got twice carries the same listened_at both times.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <thread>

#include "listens_fixture.h"
#include "service/listenbrainz.h"

extern char** environ;

namespace test_listens {
namespace {

constexpr int Tries = 50;
constexpr int ListensKept = 250;  // three batches

pid_t StartChild(const std::string& store) {
  const std::string program = std::string(SONABRI_BINARY_DIR) + "/tests/scrobble_drain_child";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(store.c_str()), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

TEST_F(ListensTest, AKilledDrainLosesNothingAndRepeatsOnlyWithTheSameTime) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  setenv("SONABRI_LISTENBRAINZ_TOKEN", "good", 1);
  for (int attempt = 0; attempt < Tries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    const std::string store = home_ + "/kill-" + std::to_string(attempt) + ".sqlite";
    std::map<std::string, int64_t> kept;  // track -> listened_at
    {
      UserStore fill;
      ASSERT_TRUE(OpenUserStore(fill, store));
      for (int i = 0; i < ListensKept; ++i) {
        const std::string track = "Song " + std::to_string(i);
        const int64_t at = 1765868400 + i * 240;
        kept[track] = at;
        ASSERT_TRUE(AddListen(
            fill, at,
            TrackMetadataJson({"Artist", track, "Album", 200000, "127.0.0.1:4917", "local service"}),
            MaxUnsentListens, nullptr));
      }
      CloseUserStore(fill);
    }
    ListenServer server({"good"});
    setenv("SONABRI_LISTENBRAINZ_URL", server.Url().c_str(), 1);
    // The moment: the k-th request, before the server took it, after it took it but before the
    // answer came, or a moment after the answer.
    enum Moment { BeforeTaken, BeforeAnswer, AfterAnswer };
    const size_t killAt = std::uniform_int_distribution<size_t>(1, 3)(random);
    const auto moment = static_cast<Moment>(random() % 3);
    const int delayUs = std::uniform_int_distribution<int>(0, 20000)(random);
    std::thread killer;
    pid_t child = -1;
    server.OnSubmit([&](size_t n) {
      if (n != killAt) return 0;
      if (moment != AfterAnswer) {
        kill(child, SIGKILL);
        return moment == BeforeTaken ? 503 : 0;
      }
      killer = std::thread([&, delayUs] {
        usleep(static_cast<useconds_t>(delayUs));  // the random moment, not a wait
        kill(child, SIGKILL);
      });
      return 0;
    });
    child = StartChild(store);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (killer.joinable()) killer.join();
    server.OnSubmit(nullptr);
    // A kill a moment after the last answer may find the drain already done.
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "the drain failed: " << status;

    // The next start drains what is left.
    CloseUserStore(MyMusicStore);
    ASSERT_TRUE(OpenUserStore(MyMusicStore, store));
    StartListens();
    ASSERT_TRUE(PumpUntil(
        [] { return ReadListenStatus().unsent == 0 && platform_testing::WorkItemsRunning() == 0; }));
    std::map<std::string, int> times;
    for (const Listen& listen : server.Taken()) {
      ASSERT_TRUE(kept.count(listen.track)) << listen.track;
      EXPECT_EQ(listen.listenedAt, kept[listen.track]) << listen.track << " sent again with another time";
      ++times[listen.track];
    }
    EXPECT_EQ(times.size(), kept.size()) << "listens were lost";
    CloseUserStore(MyMusicStore);
  }
  unsetenv("SONABRI_LISTENBRAINZ_TOKEN");
}

}  // namespace
}  // namespace test_listens

// One player per session. A later start finds the player that claimed the
// session, on the session bus (tests/desktop/session_bus_fixture.h) or on the
// socket in $XDG_RUNTIME_DIR/sonabri/, hands it its arguments and ends; the
// player raises its window. Each "start" here is a call of ClaimPlayerInstance,
// as main() makes it, in this process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/handed_arguments.h"
#include "app/win_main.h"
#include "base/window_table.h"
#include "desktop/handed_arguments.h"
#include "desktop/media_controls.h"
#include "desktop/single_instance.h"
#include "player/my_music.h"
#include "store/podcast_store.h"
#include "session_bus_fixture.h"
#include "ui/shell/window_ids.h"

namespace {

using Words = std::vector<std::string>;

// Generous: nothing here waits for a bus or a peer longer than a second or two.
bool Within(const std::function<bool()>& done) { return platform_testing::PumpUntil(done, 10000); }

std::vector<Words> Handed;  // what reached the recorder, in order

// The message carries a heap-allocated list whose ownership passes to the receiver. The unique_ptr
// frees it after the copy into Handed.
LRESULT CALLBACK HandOverRecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_HANDED_ARGUMENTS) {
    std::unique_ptr<Words> words(reinterpret_cast<Words*>(lParam));
    Handed.push_back(*words);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND HandOverRecorder() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = HandOverRecorderProc;
  wc.lpszClassName = "HandOverRecorder";
  RegisterClassExA(&wc);
  return CreateWindowExA(0, "HandOverRecorder", "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                         nullptr);
}

std::vector<std::string> Made;  // the temporary folders, removed after each test

// mkdtemp writes the final name into its argument, so the pattern is a local array and not a
// literal. The folder it creates is open to its owner only.
std::string TempFolder() {
  char pattern[] = "/tmp/sonabri-instance-XXXXXX";
  Made.push_back(mkdtemp(pattern));
  return Made.back();
}

void RemoveTempFolders() {
  for (const std::string& folder : Made) std::filesystem::remove_all(folder);
  Made.clear();
}

// Two starts at the same moment; the claims they came to.
std::vector<InstanceClaim> TwoStartsAtOnce(const Words& words) {
  // Both threads block on one shared future and are let go together, so the two claims really
  // compete. The async launch policy is needed: a deferred start would run inside get(), one after
  // the other. Both results are fetched before returning, so the references the lambda holds stay
  // valid.
  std::promise<void> go;
  std::shared_future<void> ready = go.get_future().share();
  auto start = [&] {
    ready.wait();
    return ClaimPlayerInstance(words);
  };
  std::future<InstanceClaim> one = std::async(std::launch::async, start);
  std::future<InstanceClaim> two = std::async(std::launch::async, start);
  go.set_value();
  return {one.get(), two.get()};
}

int Count(const std::vector<InstanceClaim>& claims, InstanceClaim claim) {
  int n = 0;
  for (InstanceClaim c : claims) n += c == claim;
  return n;
}

}  // namespace

// --- the arguments ---

TEST(HandedArgumentsTest, OnlyTheListedFormsAreKept) {
  struct Case {
    std::vector<const char*> argv;
    Words kept;
  };
  const Case cases[] = {
      {{"sonabri"}, {}},
      {{"sonabri", "--subscribe", "https://example.org/feed.xml"},
       {"--subscribe", "https://example.org/feed.xml"}},
      {{"sonabri", "feed://example.org/a", "PODCAST://example.org/b"},
       {"feed://example.org/a", "PODCAST://example.org/b"}},
      {{"sonabri", "--subscribe", "feed://example.org/a", "--subscribe", "http://x/y"},
       {"--subscribe", "feed://example.org/a", "--subscribe", "http://x/y"}},
      {{"sonabri", "--subscribe", "/etc/passwd"}, {}},
      {{"sonabri", "--subscribe"}, {}},
      {{"sonabri", "--subscribe", "--subscribe", "http://x/y"}, {"--subscribe", "http://x/y"}},
      {{"sonabri", "file:///etc/passwd", "--exec", "rm", "feed://"}, {}},
      {{"sonabri", "feed://a b", "feed://a\nb", "--subscribe", "javascript:alert(1)"}, {}},
  };
  for (const Case& c : cases) {
    const Words kept = ParseHandedArguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(kept, c.kept) << c.argv.size() << " words from " << c.argv.back();
    // What one start keeps must also pass the check the player makes on a peer's words; otherwise
    // its own hand-over would be refused.
    EXPECT_TRUE(ValidHandedArguments(kept));
  }
}

// Here the list is taken or refused as a whole: one bad word spoils the good ones beside it. An
// empty list is taken, as a start without arguments still has to reach the player. The last two
// cases go over the limits, with a word 7 bytes too long and a list one word too long.
TEST(HandedArgumentsTest, APeerIsTakenOnlyInTheListedForms) {
  struct Case {
    Words words;
    bool taken;
  };
  const Case cases[] = {
      {{}, true},
      {{"--subscribe", "https://example.org/feed.xml", "feed://x/y"}, true},
      {{"/etc/passwd"}, false},
      {{"--subscribe"}, false},
      {{"--subscribe", "/bin/sh"}, false},
      {{"feed://x", "sh -c reboot"}, false},
      {{"feed://a\nb"}, false},
      {{"feed://" + std::string(HandedWordBytes, 'a')}, false},
      {Words(HandedWordLimit + 1, "feed://x"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidHandedArguments(c.words), c.taken) << (c.words.empty() ? "none" : c.words.back());
  }
}

// --- on the session bus ---

class OnePlayerOnTheBus : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = std::make_unique<test_fixture::SessionBus>();
    ASSERT_NE(bus_->Client(), nullptr) << "no private session bus (dbus-daemon)";
    // The claim also uses a socket below this folder, so a fresh one keeps each test apart from
    // the others and from a player in use.
    setenv("XDG_RUNTIME_DIR", TempFolder().c_str(), 1);
    Handed.clear();
  }
  void TearDown() override {
    // A test may have left the daemon stopped. It has to run again before the controls and the
    // claim let go of the bus.
    if (bus_) kill(bus_->DaemonPid(), SIGCONT);
    StopMediaControls();
    ReleasePlayerInstance();
    RemoveTempFolders();
  }
  std::unique_ptr<test_fixture::SessionBus> bus_;
};

// The window in use is minimised; a second start brings it back and the player keeps the words.
class RaisedOnTheBus : public OnePlayerOnTheBus, public ::testing::WithParamInterface<bool> {};

TEST_P(RaisedOnTheBus, ASecondStartRaisesTheFirstAndHandsItsArgumentsOver) {
  const bool mini = GetParam();
  // State and data go to fresh folders, set before the store is opened, so the count of subscribed
  // shows below starts from nothing.
  setenv("XDG_STATE_HOME", TempFolder().c_str(), 1);
  setenv("XDG_DATA_HOME", TempFolder().c_str(), 1);
  OpenMyMusic();
  // The claim comes first and the window after it, so the window is given to the media controls
  // and to the receiver of arguments only once it exists.
  ASSERT_EQ(ClaimPlayerInstance({}), InstanceClaim::First);
  ASSERT_TRUE(StartUp(nullptr));
  HWND main = LookupWindow(MainWindowId);
  StartMediaControls(main);
  ReceiveHandedArguments(main);
  if (mini) SendMessageA(main, WM_TOGGLE_MINI_MODE, 0, 0);
  // In mini mode the mini player is the window in use, and it is the one that must come back.
  HWND shown = LookupWindow(mini ? MiniPlayerId : MainWindowId);
  ASSERT_NE(shown, nullptr);
  ShowWindow(shown, SW_MINIMIZE);
  platform_testing::PumpMessages();
  ASSERT_TRUE(IsIconic(shown));

  // Feeds on a loopback port nothing answers: subscribed to, their fetch fails at once.
  const Words words = {"--subscribe", "https://127.0.0.1:9/feed.xml", "podcast://127.0.0.1:9/show"};
  // This only hands the words over. What the player does with them shows while Within pumps the
  // messages, so the checks below wait.
  EXPECT_EQ(ClaimPlayerInstance(words), InstanceClaim::HandedOver);
  EXPECT_TRUE(Within([&] { return !IsIconic(shown); })) << "the running player was not raised";
  EXPECT_TRUE(IsWindowVisible(shown));
  if (mini) {
    EXPECT_FALSE(IsWindowVisible(main)) << "the main window came back beside the mini player";
  }
  // The feeds handed over are subscribed to as they come.
  auto addresses = [] {
    Words kept;
    for (const StoredShow& show : StoredShows(MyMusicStore)) kept.push_back(show.address);
    // Sorted, so that the comparison does not depend on the order in which the store lists the
    // shows.
    std::sort(kept.begin(), kept.end());
    return kept;
  };
  EXPECT_TRUE(Within([&] { return addresses().size() == 2; }))
      << "the feeds handed over were not subscribed to";
  EXPECT_EQ(addresses(), (Words{"http://127.0.0.1:9/show", "https://127.0.0.1:9/feed.xml"}));
  EXPECT_EQ(FeedAddressesIn(words), (Words{"https://127.0.0.1:9/feed.xml", "podcast://127.0.0.1:9/show"}));

  // The media controls answer on the name the claim holds.
  GVariant* identity = nullptr;
  // The assignment inside the condition keeps the value of the try that succeeded. Failed tries
  // give null, so there is one reference to release.
  ASSERT_TRUE(Within([&] { return (identity = bus_->Get("org.mpris.MediaPlayer2", "Identity")) != nullptr; }))
      << "the media controls are not on the claimed name";
  EXPECT_STREQ(g_variant_get_string(identity, nullptr), "Sonabri");
  g_variant_unref(identity);
}

// The parameter is `mini`: false minimises the main window, true the mini player.
INSTANTIATE_TEST_SUITE_P(WindowInUse, RaisedOnTheBus, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MiniPlayer" : "MainWindow"; });

TEST_F(OnePlayerOnTheBus, TwoStartsAtOnceMakeOnePlayer) {
  const Words words = {"feed://example.org/a"};
  const std::vector<InstanceClaim> claims = TwoStartsAtOnce(words);
  EXPECT_EQ(Count(claims, InstanceClaim::First), 1);
  EXPECT_EQ(Count(claims, InstanceClaim::HandedOver), 1);
  // The player's own words and the other start's both reach it.
  ReceiveHandedArguments(HandOverRecorder());
  // The receiver is set only after both claims are made, so words that came earlier must have been
  // kept for it. Both starts pass the same words, so either order of arrival fits.
  EXPECT_TRUE(Within([] { return Handed.size() == 2; }));
  EXPECT_EQ(Handed, (std::vector<Words>{words, words}));
}

TEST_F(OnePlayerOnTheBus, AStartWithAStoppedBusGoesOnWithTheSocket) {
  ASSERT_EQ(kill(bus_->DaemonPid(), SIGSTOP), 0);
  // The claim runs on a thread of its own so that a start held by the bus can be reported. In that
  // case the process leaves through _Exit, since the destructor of an async future would wait for
  // the same thread.
  std::future<InstanceClaim> first = std::async(std::launch::async, [] { return ClaimPlayerInstance({}); });
  if (first.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "the start still waits on a stopped bus\n");
    kill(bus_->DaemonPid(), SIGCONT);
    std::_Exit(1);
  }
  EXPECT_EQ(first.get(), InstanceClaim::First);
  ReceiveHandedArguments(HandOverRecorder());
  // The daemon is still stopped here, so the second start can reach the first only through the
  // socket.
  EXPECT_EQ(ClaimPlayerInstance({"feed://example.org/a"}), InstanceClaim::HandedOver);
  EXPECT_TRUE(Within([] { return Handed.size() == 1; }));
  // The bus answers again: a start takes the name, finds the player on the socket and lets the name go.
  ASSERT_EQ(kill(bus_->DaemonPid(), SIGCONT), 0);
  EXPECT_EQ(ClaimPlayerInstance({"feed://example.org/b"}), InstanceClaim::HandedOver);
  EXPECT_TRUE(Within([] { return Handed.size() == 2; }));
  // The first player claimed while the bus was stopped and holds only the socket, so once the
  // later start lets go the name must have no owner.
  EXPECT_TRUE(Within([this] { return !bus_->PlayerOnBus(); })) << "the start that handed over kept the name";
}

TEST_F(OnePlayerOnTheBus, AStartThatCannotReachTheBusFindsThePlayerOnTheSocket) {
  ASSERT_EQ(ClaimPlayerInstance({}), InstanceClaim::First);
  ReceiveHandedArguments(HandOverRecorder());
  // Copied into a string, since the next setenv may invalidate the pointer that getenv returned.
  const std::string address = getenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  // The player made its claim with the bus working, and must be listening on the socket as well
  // for this start to find it.
  EXPECT_EQ(ClaimPlayerInstance({"feed://example.org/a"}), InstanceClaim::HandedOver);
  // The environment outlives the test, so the address is put back before the teardown.
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  EXPECT_TRUE(Within([] { return Handed.size() == 1; }));
}

TEST_F(OnePlayerOnTheBus, APeerIsHeardOnlyInTheListedForms) {
  ASSERT_EQ(ClaimPlayerInstance({}), InstanceClaim::First);
  ReceiveHandedArguments(HandOverRecorder());
  // Each list ends in a null pointer because the "^as" format reads up to one.
  const std::vector<const char*> refused[] = {
      {"/etc/passwd", nullptr},
      {"--subscribe", "/bin/sh", nullptr},
      {"feed://example.org/a", "sh -c reboot", nullptr},
  };
  for (const std::vector<const char*>& words : refused) {
    std::string error;
    GVariant* reply =
        bus_->Call("org.sonabri.Sonabri.Instance", "Open", g_variant_new("(^as)", words.data()), &error);
    EXPECT_EQ(reply, nullptr) << words[0] << " was taken";
    if (reply) g_variant_unref(reply);
  }
  const char* taken[] = {"feed://example.org/a", nullptr};
  std::string error;
  GVariant* reply = bus_->Call("org.sonabri.Sonabri.Instance", "Open", g_variant_new("(^as)", taken), &error);
  ASSERT_NE(reply, nullptr) << error;
  g_variant_unref(reply);
  EXPECT_TRUE(Within([] { return !Handed.empty(); }));
  // A single entry also shows that the three refused lists passed nothing on, not even the valid
  // first word of the last one.
  EXPECT_EQ(Handed, std::vector<Words>{{"feed://example.org/a"}});
}

// --- on the socket, with no session bus ---

class OnePlayerOnTheSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bus fixture leaves its address in the environment of the process, so it is taken out
    // here to leave the socket as the only way.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    runtime_ = TempFolder();
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    Handed.clear();
  }
  void TearDown() override {
    ReleasePlayerInstance();
    RemoveTempFolders();
  }
  std::string Folder() const { return runtime_ + "/sonabri"; }
  std::string SocketPath() const { return Folder() + "/player.socket"; }
  // A socket bound and closed: what a player that crashed leaves behind.
  void LeaveAStaleSocket() {
    // The folder is made with mode 0700 because a start does not use one that others can enter, as
    // the last test here shows.
    ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the file and close does not remove it. A path is left on which nobody listens,
    // so connecting to it is refused.
    ASSERT_EQ(bind(fd, Address(), sizeof(sockaddr_un)), 0);
    close(fd);
  }
  // The pointer is to a member that each call fills anew. The copy has no length check: the path
  // made from TempFolder has 50 characters, well within sun_path on Linux.
  const sockaddr* Address() {
    address_ = {};
    address_.sun_family = AF_UNIX;
    std::strcpy(address_.sun_path, SocketPath().c_str());
    return reinterpret_cast<const sockaddr*>(&address_);
  }
  // A peer's raw message and the player's answer.
  std::string Tell(const std::string& message) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, Address(), sizeof(sockaddr_un)) != 0) return "no connection";
    // The player may refuse and close before it has read everything; without MSG_NOSIGNAL the
    // broken connection would end the test process by SIGPIPE.
    send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    // Closing the sending side marks the end of the message while the answer can still be read.
    shutdown(fd, SHUT_WR);
    char answer[8] = {};
    // Waits for 7 bytes or for the player to close, so an answer that comes in pieces is still
    // read whole.
    const ssize_t got = recv(fd, answer, sizeof answer - 1, MSG_WAITALL);
    close(fd);
    return got > 0 ? std::string(answer, got) : "";
  }

  std::string runtime_;
  sockaddr_un address_ = {};
};

TEST_F(OnePlayerOnTheSocket, ASecondStartHandsItsArgumentsToTheFirst) {
  ASSERT_EQ(ClaimPlayerInstance({}), InstanceClaim::First);
  struct stat folder = {};
  ASSERT_EQ(stat(Folder().c_str(), &folder), 0);
  // The mask leaves only the permission bits, without the file type.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  ReceiveHandedArguments(HandOverRecorder());
  const Words words = {"--subscribe", "http://example.org/feed", "feed://example.org/b"};
  EXPECT_EQ(ClaimPlayerInstance(words), InstanceClaim::HandedOver);
  EXPECT_TRUE(Within([] { return !Handed.empty(); }));
  EXPECT_EQ(Handed, std::vector<Words>{words});
  // Released early to see the socket file go. TearDown releases again, so a second call has to be
  // harmless.
  ReleasePlayerInstance();
  EXPECT_NE(access(SocketPath().c_str(), F_OK), 0) << "the socket outlived its player";
}

TEST_F(OnePlayerOnTheSocket, AStaleSocketIsReplaced) {
  LeaveAStaleSocket();
  // The leftover file must not be taken for a running player: the start has to become the first
  // and listen on that path itself.
  ASSERT_EQ(ClaimPlayerInstance({}), InstanceClaim::First);
  ReceiveHandedArguments(HandOverRecorder());
  EXPECT_EQ(ClaimPlayerInstance({"podcast://example.org/c"}), InstanceClaim::HandedOver);
  EXPECT_TRUE(Within([] { return Handed.size() == 1; }));
}

TEST_F(OnePlayerOnTheSocket, TwoStartsAtOnceOverAStaleSocketMakeOnePlayer) {
  LeaveAStaleSocket();
  const std::vector<InstanceClaim> claims = TwoStartsAtOnce({"feed://example.org/a"});
  // Both starts may find the leftover socket at once, and clearing it must not let both become the
  // player.
  EXPECT_EQ(Count(claims, InstanceClaim::First), 1);
  EXPECT_EQ(Count(claims, InstanceClaim::HandedOver), 1);
}

TEST_F(OnePlayerOnTheSocket, APeerIsHeardOnlyInTheListedForms) {
  ASSERT_EQ(ClaimPlayerInstance({}), InstanceClaim::First);
  ReceiveHandedArguments(HandOverRecorder());
  // On the socket each word ends in a zero byte, so the lengths are given: a string built from the
  // literal alone would stop at the first one. "/etc/passwd" is 11 characters and its end, 12. The
  // third message lacks the final zero, and the last is one byte longer than the largest list with
  // its ends.
  const std::string refused[] = {
      std::string("/etc/passwd\0", 12),
      std::string("--subscribe\0/bin/sh\0", 20),
      "feed://example.org/no-end",
      std::string(HandedWordLimit * (HandedWordBytes + 1) + 1, 'a'),
  };
  for (const std::string& message : refused) EXPECT_EQ(Tell(message), "no") << message.substr(0, 40);
  EXPECT_EQ(Tell(std::string("feed://example.org/a\0", 21)), "ok");
  // One peer at a time: the refused ones came before and left nothing.
  EXPECT_TRUE(Within([] { return !Handed.empty(); }));
  EXPECT_EQ(Handed, std::vector<Words>{{"feed://example.org/a"}});
}

TEST_F(OnePlayerOnTheSocket, WithoutAPrivateFolderOrARuntimeFolderItRunsAsToday) {
  ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0);
  // With a folder that others can enter, the start goes on alone and leaves no socket in it.
  EXPECT_EQ(ClaimPlayerInstance({}), InstanceClaim::Alone);
  EXPECT_NE(access(SocketPath().c_str(), F_OK), 0);
  // Without a runtime folder there is no place for the socket and no bus either, and the start
  // still has to go on.
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(ClaimPlayerInstance({}), InstanceClaim::Alone);
}

// Secrets by name: the 0600 file when no Secret Service answers (no bus, or a
// private bus without one), the Secret Service when gnome-keyring runs there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/testing.h"
#include "store/secret_store.h"

// POSIX leaves this declaration to the program. The spawned daemons get it as their environment,
// including the folders and the bus address set by the fixture.
extern char** environ;

namespace {

// A missing file reads as empty. The keyring test relies on that, since the secrets file need not
// exist there.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two lower-case digits for each byte, so "in" becomes "696e". The loop variable is unsigned
// because a negative char would be widened and print more than two digits.
std::string Hex(const std::string& text) {
  std::string hex;
  char two[3];
  for (const unsigned char c : text) {
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

// Waits (polling, with a deadline) for a condition of the outside world.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  // Counts the sleeps, not the real time: 10000 ms makes 500 tries of 20 ms, plus whatever done
  // itself takes.
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    usleep(20000);
  }
  // A last look, for a condition that came true during the final sleep.
  return done();
}

// Gives each test an empty home and no bus. StartBus and StartKeyring add the daemons on request,
// in that order, because the keyring finds the bus through the address StartBus puts in the
// environment.
class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonabri-secrets-XXXXXX";
    home_ = mkdtemp(pattern);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    const std::string runtime = home_ + "/runtime";
    // Mode 0700, since a runtime folder must be open to its user alone.
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override {
    // The keyring goes before the bus it is connected to, and waitpid makes sure each has ended
    // before the home is deleted. The test for a positive id is vital: kill with -1 would signal
    // every process the user is allowed to signal.
    if (keyring_ > 0) kill(keyring_, SIGTERM), waitpid(keyring_, nullptr, 0);
    if (bus_ > 0) kill(bus_, SIGTERM), waitpid(bus_, nullptr, 0);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::filesystem::remove_all(home_);
  }

  // A session bus of our own that activates nothing: only what the test starts answers there.
  void StartBus() {
    const std::string config = home_ + "/bus.conf";
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the daemon is told to read it.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
           "<busconfig><type>session</type><listen>unix:dir="
        << home_
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/></policy></busconfig>";
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's standard output becomes the pipe, and --print-address=1 writes the address to
    // that descriptor.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string configArg = "--config-file=" + config;
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(configArg.c_str()),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
    ASSERT_EQ(posix_spawnp(&bus_, "dbus-daemon", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Must be closed before reading: while the parent holds a write end, a daemon that dies
    // without printing would leave the read below waiting forever instead of at end of file.
    close(out[1]);
    std::string address;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
    close(out[0]);
    ASSERT_FALSE(address.empty()) << "dbus-daemon gave no address";
    // From here on both the code under test and any process started later find the private bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  // gnome-keyring's secrets on our bus, unlocked by a password on its standard input.
  bool StartKeyring() {
    int in[2];
    if (pipe(in) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    char* argv[] = {const_cast<char*>("gnome-keyring-daemon"), const_cast<char*>("--foreground"),
                    const_cast<char*>("--components=secrets"), const_cast<char*>("--unlock"), nullptr};
    const int spawned = posix_spawnp(&keyring_, "gnome-keyring-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (spawned != 0) {
      // After a failed spawn the id is unspecified, so it is set back to -1 to keep TearDown from
      // signalling a stranger.
      keyring_ = -1;
      close(in[1]);
      return false;
    }
    const char password[] = "test";
    // Four bytes: sizeof counts the closing zero, which is not part of the password.
    const bool written = write(in[1], password, sizeof password - 1) == sizeof password - 1;
    // Closing the pipe gives the daemon its end of input after the password.
    close(in[1]);
    // A running process is not yet a service on the bus, so this polls until the store itself
    // reports the Secret Service.
    return written && WaitFor([] { return WhereSecretsGo() == SecretPlace::SecretService; });
  }

  std::string home_;
  // A value of -1 means not started, for both ids.
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
};

// The file: kept, replaced, several names, odd bytes, forgotten; only the user may read it.
void CheckTheFile() {
  // Shared by the test without a bus and the one whose bus has no Secret Service: both must end up
  // in the same file with the same behaviour.
  EXPECT_EQ(WhereSecretsGo(), SecretPlace::File);
  const struct {
    const char* name;
    std::string secret;
  } cases[] = {{"listenbrainz.token", "first"},
               {"subsonic.password", std::string("tab\tnewline\n\0zero", 17)},
               {"listenbrainz.token", "second"}};
  // Stored in the order of the table, so the third case overwrites the first while the one between
  // must survive. The explicit length of 17 keeps the zero byte and the text after it in the
  // secret.
  for (const auto& c : cases) ASSERT_TRUE(StoreSecret(c.name, c.secret)) << c.name;
  EXPECT_EQ(LookupSecret("listenbrainz.token"), std::optional<std::string>("second"));
  EXPECT_EQ(LookupSecret("subsonic.password"),
            std::optional<std::string>(std::string("tab\tnewline\n\0zero", 17)));
  EXPECT_EQ(LookupSecret("missing"), std::nullopt);
  struct stat info {};
  ASSERT_EQ(stat(SecretFilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the secrets file must be the user's alone";
  // Names stand in the file as plain text. The values are looked for in hex by the keyring test.
  EXPECT_NE(ReadAll(SecretFilePath()).find("listenbrainz.token"), std::string::npos);
  // Widened by someone: narrowed again at the next read.
  chmod(SecretFilePath().c_str(), 0644);
  EXPECT_EQ(LookupSecret("listenbrainz.token"), std::optional<std::string>("second"));
  ASSERT_EQ(stat(SecretFilePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(ForgetSecret("listenbrainz.token"));
  EXPECT_EQ(LookupSecret("listenbrainz.token"), std::nullopt);
  // Forgetting one name must leave the others in place.
  EXPECT_TRUE(LookupSecret("subsonic.password").has_value());
}

TEST_F(SecretStoreTest, WithoutABusSecretsGoToTheUsersOwnFile) { CheckTheFile(); }

TEST_F(SecretStoreTest, ABusWithoutASecretServiceKeepsTheFile) {
  StartBus();
  CheckTheFile();
}

TEST_F(SecretStoreTest, TheSecretServiceKeepsThemWhenOneAnswers) {
  StartBus();
  if (!StartKeyring()) GTEST_SKIP() << "gnome-keyring-daemon could not be started unlocked on a private bus";
  EXPECT_EQ(WhereSecretsGo(), SecretPlace::SecretService);
  ASSERT_TRUE(StoreSecret("listenbrainz.token", "in-the-keyring"));
  EXPECT_EQ(LookupSecret("listenbrainz.token"), std::optional<std::string>("in-the-keyring"));
  // Searched in hex, the form a value would have in the file. A plain search could miss a copy.
  EXPECT_EQ(ReadAll(SecretFilePath()).find(Hex("in-the-keyring")), std::string::npos) << "also in the file";
  ASSERT_TRUE(StoreSecret("listenbrainz.token", "replaced"));
  EXPECT_EQ(LookupSecret("listenbrainz.token"), std::optional<std::string>("replaced"));
  EXPECT_TRUE(ForgetSecret("listenbrainz.token"));
  EXPECT_EQ(LookupSecret("listenbrainz.token"), std::nullopt);
}

}  // namespace

/*
 * Starts the music service as a child process when nothing answers at the address in the settings.
 * StartLocalService does the quick checks and gathers what the child needs into a ServiceStart; a
 * detached thread then runs RunService, which probes the address, forks and waits for the child to
 * end. The thread owns its ServiceStart, so it does not depend on the caller's data.
 */
#include "service/local_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "service/music_folder.h"
#include "service/settings.h"

extern char** environ;

namespace {

constexpr int ProbeTimeoutMs = 500;

struct ServiceStart {
  std::string host;
  int port = 0;
  std::vector<std::string> argv;
  std::vector<std::string> env;  // copied up front: the GUI thread may change the environment
};

bool SomethingListens(const std::string& host, int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // cannot tell: start nothing
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // A host that is not numeric IPv4 cannot be probed here, so it counts as taken and nothing is
  // started.
  bool listens = inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1;
  if (!listens) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      listens = true;
    } else if (errno == EINPROGRESS) {
      pollfd wait = {fd, POLLOUT, 0};
      int error = 0;
      socklen_t length = sizeof error;
      // A ready socket only means the attempt is over; SO_ERROR tells whether it connected. A
      // refused connection lets the start go ahead, while a timeout counts as listening.
      listens = poll(&wait, 1, ProbeTimeoutMs) != 1 ||
                (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0);
    }
  }
  close(fd);
  return listens;
}

// The pointers refer into texts, which must outlive them unchanged; execve finds the end by the
// closing null.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs the service and waits for it: the service's parent-death signal follows
// this thread, which lives as long as the player does.
void RunService(ServiceStart start) {
  if (SomethingListens(start.host, start.port)) return;
  // Built before the fork, since allocating memory in the child of a threaded process could
  // deadlock.
  std::vector<char*> argv = Pointers(start.argv), env = Pointers(start.env);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The player may have died between fork and prctl, and then no signal would come any more.
    if (getppid() != parent) _exit(0);
    // A blocked signal stays blocked across execve, so the mask is cleared or SIGTERM might not
    // reach the service.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the player's standard output carries only its trace lines
    close_range(3, ~0U, 0);
    execve(argv[0], argv.data(), env.data());
    // Reached only if execve failed; _exit skips the exit handlers and buffers inherited from the
    // player.
    _exit(127);
  }
  if (child < 0) return;
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::string ProgramFolder() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

}  // namespace

void StartLocalService(const std::vector<std::string>& folders) {
  const char* chosen = std::getenv("SONABRI_API_HOST");
  if (chosen && *chosen) return;
  const std::string& address = ApiHostSetting();
  size_t colon = address.rfind(':');
  std::string service = ProgramFolder() + "/sonabri-library";
  const std::string music = folders.empty() ? UserMusicFolder() : folders.front();
  if (colon == std::string::npos || music.empty() || access(service.c_str(), X_OK) != 0) return;
  ServiceStart start;
  start.host = address.substr(0, colon);
  start.port = std::atoi(address.c_str() + colon + 1);
  start.argv = {service};
  for (const std::string& folder : folders.empty() ? std::vector<std::string>{music} : folders) {
    start.argv.insert(start.argv.end(), {"--music", folder});
  }
  start.argv.insert(start.argv.end(), {"--listen", address});
  for (char** variable = environ; *variable; ++variable) start.env.emplace_back(*variable);
  std::thread(RunService, std::move(start)).detach();
}

/*
 * Turns termination signals into calls of a callback on an ordinary thread: the handler writes one
 * byte to a pipe, and a detached thread blocked on the other end calls back once per byte read.
 */
#include "platform/backend/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace backend {
namespace {

volatile sig_atomic_t signalPipe = -1;

// Async-signal-safe: one write; a full pipe already holds a request.
void OnSignal(int) {
  // write may change errno under the code the signal interrupted.
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t written = write(signalPipe, &byte, 1);
  errno = saved;
}

void Watch(int readEnd, void (*onQuit)()) {
  char byte;
  for (;;) {
    ssize_t got = read(readEnd, &byte, 1);
    if (got == 1)
      onQuit();
    else if (got < 0 && errno == EINTR)
      continue;
    else
      return;
  }
}

}  // namespace

void WatchQuitSignals(void (*onQuit)()) {
  if (signalPipe >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  // Only the write end is non-blocking: a handler must not stall on a full pipe, while the
  // watcher's read has to sleep.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  // Set before the handlers are installed, so OnSignal never sees -1.
  signalPipe = ends[1];
  std::thread(Watch, ends[0], onQuit).detach();

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigset_t unblock;
  sigemptyset(&unblock);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    if (signal == SIGHUP && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
    sigaddset(&unblock, signal);
  }
  // A launcher may hand over these signals blocked; threads started later inherit this mask.
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

}  // namespace backend

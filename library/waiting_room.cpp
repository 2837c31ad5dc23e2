/*
 * Runs one thread that polls the sockets of all waiting connections. Admit queues a connection
 * under the mutex and wakes the thread through the eventfd; Run moves it into its own list, which
 * needs no lock. Receive then reads bytes and Check either keeps waiting, passes the connection to
 * `ready_`, or has it refused. A refused connection stays in the list, drained, until its short
 * new deadline.
 */
#include "library/waiting_room.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "library/replies.h"

namespace library {

namespace {

constexpr auto kLinger = std::chrono::milliseconds(1000);

// Never negative, since poll takes a negative timeout as no limit; a deadline already past gives
// 0.
int MillisecondsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return int(std::clamp<long long>(left, 0, 1000));
}

}  // namespace

// Owning the socket here means that dropping a ConnectionPtr is enough to close it.
Connection::~Connection() {
  if (fd >= 0) close(fd);
}

size_t HeaderEnd(const std::string& bytes, size_t from) {
  for (size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    // Bare line feeds count as line ends too. In "A\r\n\r\n" the feed at index 2 is followed by
    // "\r\n", so the header ends at 5.
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') return i + 2;
    if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') return i + 3;
  }
  return std::string::npos;
}

WaitingRoom::WaitingRoom(const ConnectionLimits& limits, std::function<void(ConnectionPtr)> ready)
    : limits_(limits), ready_(std::move(ready)) {
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

WaitingRoom::~WaitingRoom() {
  Stop();
  if (wake_ >= 0) close(wake_);
}

void WaitingRoom::Admit(ConnectionPtr connection) {
  // Receive reads until the socket has no more to give, which on a blocking socket would stall
  // every other connection.
  fcntl(connection->fd, F_SETFL, fcntl(connection->fd, F_GETFL) | O_NONBLOCK);
  // Set once for the whole header and not renewed as bytes arrive, so a slow trickle gains no
  // time.
  connection->deadline = Clock::now() + limits_.headerTime;
  connection->scanned = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The connection is destroyed on return, which closes its socket.
    if (stopping_) return;
    admitted_.push_back(std::move(connection));
  }
  uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
    // The counter is already non-zero: the room wakes anyway.
  }
}

void WaitingRoom::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  uint64_t one = 1;
  if (write(wake_, &one, sizeof one) < 0) {
  }
  // Joins the room's thread, so Stop must not be called from `ready_`, which runs on that thread.
  // The connections in Run's list close as Run returns.
  if (thread_.joinable()) thread_.join();
  admitted_.clear();
}

void WaitingRoom::TakeAdmitted(std::vector<ConnectionPtr>& waiting) {
  uint64_t count;
  if (read(wake_, &count, sizeof count) < 0) {
  }
  std::vector<ConnectionPtr> arrived;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping keeps the lock short and leaves it free while Check calls `ready_`, which may
    // therefore call Admit.
    arrived.swap(admitted_);
  }
  for (ConnectionPtr& connection : arrived) {
    // The request parser watches sockets with select(), which knows only the
    // first FD_SETSIZE descriptors.
    if (waiting.size() >= limits_.maxConnections || connection->fd >= FD_SETSIZE) {
      Refuse(*connection, 503, "Service Unavailable", "too many connections");
      waiting.push_back(std::move(connection));
    } else if (Check(connection)) {
      // Bytes left over from an earlier read may already hold a whole header, and poll would not
      // report those.
      waiting.push_back(std::move(connection));
    }
  }
}

void WaitingRoom::Run() {
  std::vector<ConnectionPtr> waiting;
  std::vector<pollfd> watched;
  while (!stopping_) {
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
    // The eventfd takes slot 0, so connection i is at slot i + 1. Arrivals are taken only after
    // the pass below, to keep the two lists in step.
    watched.assign(1, pollfd{wake_, POLLIN, 0});
    for (const ConnectionPtr& connection : waiting) {
      watched.push_back(pollfd{connection->fd, POLLIN, 0});
      next = std::min(next, connection->deadline);
    }
    poll(watched.data(), watched.size(), MillisecondsUntil(next));
    if (stopping_) break;

    Clock::time_point now = Clock::now();
    std::vector<ConnectionPtr> still;
    for (size_t i = 0; i < waiting.size(); ++i) {
      ConnectionPtr& connection = waiting[i];
      // Connections not moved to `still` are destroyed with the old list at the end of this pass;
      // those handed on have already left their pointer null.
      if (watched[i + 1].revents && !Receive(connection)) continue;
      if (now >= connection->deadline) {
        if (connection->closing) continue;  // lingered long enough: closed here
        Refuse(*connection, 408, "Request Timeout", "the request took too long to arrive");
      }
      still.push_back(std::move(connection));
    }
    waiting.swap(still);
    if (watched[0].revents) TakeAdmitted(waiting);
  }
}

bool WaitingRoom::Receive(ConnectionPtr& connection) {
  char buffer[4096];
  // Bounded, so a client that never stops sending cannot hold the room.
  for (int round = 0; round < 16; ++round) {
    ssize_t got = recv(connection->fd, buffer, sizeof buffer, 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    if (connection->closing) continue;  // drained and dropped
    connection->received.append(buffer, size_t(got));
    // After false the pointer has been moved away and must not be touched.
    if (!Check(connection)) return false;
    if (connection->closing) return true;
  }
  return true;
}

// Hands the connection on once its header is whole; refuses one too large.
bool WaitingRoom::Check(ConnectionPtr& connection) {
  std::string& received = connection->received;
  // The longest ending, "\n\r\n", may be split between reads with two bytes already scanned. With
  // 20 scanned and "\n\r" last, the search restarts at 18 and finds it.
  size_t from = connection->scanned >= 2 ? connection->scanned - 2 : 0;
  size_t end = HeaderEnd(received, from);
  // Until the end arrives everything received counts as header, so an endless one is refused too;
  // body bytes after the end do not count.
  size_t headerBytes = end == std::string::npos ? received.size() : end;
  size_t lines = size_t(
      std::count(received.begin(), received.begin() + long(std::min(headerBytes, received.size())), '\n'));
  // The request line and the blank line end in a line feed too.
  if (headerBytes > limits_.maxHeaderBytes || lines > limits_.maxHeaderLines + 2) {
    Refuse(*connection, 431, "Request Header Fields Too Large", "the request header is too large");
    return true;
  }
  connection->scanned = received.size();
  if (end == std::string::npos) return true;
  ready_(std::move(connection));
  return false;
}

void WaitingRoom::Refuse(Connection& connection, int status, const char* reason, const std::string& message) {
  std::string body = ErrorReply(status, message);
  std::string reply =
      "HTTP/1.1 " + std::to_string(status) + " " + reason +
      "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  // MSG_NOSIGNAL turns a vanished client into an error return instead of a SIGPIPE that could end
  // the process.
  if (send(connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    // Nothing more can be said to this client.
  }
  shutdown(connection.fd, SHUT_WR);
  // Closing with unread input would reset the connection before the client
  // reads the answer: drain it for a moment first.
  connection.closing = true;
  connection.received.clear();
  connection.received.shrink_to_fit();
  connection.deadline = Clock::now() + kLinger;
}

}  // namespace library

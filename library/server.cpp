#include "library/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace library {

namespace {

constexpr long long kProgressCheckMs = 500;

// Runs each accepted connection's task on the accepting thread at once: the
// task only admits the connection to the waiting room.
class AdmitAtOnce : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

std::string AddressText(const sockaddr_storage& address, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  std::string result = text;
  // An IPv4 client of a dual-stack socket.
  if (result.rfind("::ffff:", 0) == 0 && result.find('.') != std::string::npos) result.erase(0, 7);
  return result;
}

// One request's view of a connection: first the bytes the waiting room
// received, then the socket, each wait bounded.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Connection& connection, const ConnectionLimits& limits)
      : connection_(connection), limits_(limits), readDeadline_(Clock::now() + limits.ioTime) {}

  size_t consumed() const { return taken_; }

  bool is_readable() const override { return taken_ < connection_.received.size() || Wait(POLLIN, 0); }
  bool is_writable() const override { return Wait(POLLOUT, int(limits_.ioTime.count())); }

  ssize_t read(char* out, size_t size) override {
    const std::string& received = connection_.received;
    if (taken_ < received.size()) {
      size_t n = std::min(size, received.size() - taken_);
      std::copy_n(received.data() + taken_, n, out);
      taken_ += n;
      return ssize_t(n);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - Clock::now()).count();
    if (left <= 0 || !Wait(POLLIN, int(left))) return -1;
    return recv(connection_.fd, out, size, 0);
  }

  ssize_t write(const char* data, size_t size) override {
    size_t sent = 0;
    while (sent < size) {
      ssize_t n = send(connection_.fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += size_t(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitForRoom()) return -1;
      } else {
        return -1;
      }
    }
    return ssize_t(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(connection_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      ip = AddressText(address, port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(connection_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      ip = AddressText(address, port);
  }

  socket_t socket() const override { return connection_.fd; }

 private:
  bool Wait(short events, int milliseconds) const {
    pollfd watched{connection_.fd, events, 0};
    int ready;
    do {
      ready = poll(&watched, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (watched.revents & events);
  }

  // Room to write, as long as the client keeps taking bytes. A full send
  // buffer reports room only once a third of it has drained, which takes a
  // client reading a song at 20 KB/s longer than a write may wait.
  bool WaitForRoom() const {
    auto deadline = Clock::now() + limits_.ioTime;
    int queued = Queued();
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd watched{connection_.fd, POLLOUT, 0};
      int ready = poll(&watched, 1, int(std::min<long long>(left, kProgressCheckMs)));
      if (ready > 0) return true;  // room, or an error the next send reports
      if (ready < 0 && errno != EINTR) return false;
      if (int now = Queued(); now < queued) {
        queued = now;
        deadline = Clock::now() + limits_.ioTime;
      }
    }
  }

  // Bytes sent and not yet taken by the client.
  int Queued() const {
    int bytes = 0;
    return ioctl(connection_.fd, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
  }

  Connection& connection_;
  const ConnectionLimits& limits_;
  Clock::time_point readDeadline_;
  size_t taken_ = 0;
};

// Whether the first request of `received` asks for a target under `prefix`.
bool TargetStartsWith(const std::string& received, std::string_view prefix) {
  size_t target = received.find(' ');
  return target != std::string::npos && std::string_view(received).substr(target + 1).starts_with(prefix);
}

// Media and covers: answers a client may take minutes to read.
bool IsTransfer(const std::string& received) {
  return TargetStartsWith(received, "/song/media/") || TargetStartsWith(received, "/cover/");
}

// Whether `text` begins with `lower` in any case.
bool StartsWithAnyCase(std::string_view text, std::string_view lower) {
  if (text.size() < lower.size()) return false;
  for (size_t i = 0; i < lower.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// cpp-httplib reads a Range header before any handler sees the request: it
// answers 416 to a unit it does not know and applies ranges to any answer.
// Only media is sent in parts, and only in bytes, so every other Range header
// is dropped unread and the answer is whole, as HTTP asks for a range unit a
// server does not know. A "Bytes" unit is the same unit, spelt as the library
// reads it.
void DropUnservedRanges(std::string& received) {
  size_t end = HeaderEnd(received, 0);
  size_t line = received.find('\n');
  if (end == std::string::npos || line == std::string::npos) return;
  const bool media = TargetStartsWith(received, "/song/media/");
  for (++line; line < end;) {
    size_t next = received.find('\n', line) + 1;
    std::string_view field = std::string_view(received).substr(line, next - line);
    if (!StartsWithAnyCase(field, "range:")) {
      line = next;
      continue;
    }
    size_t value = field.find_first_not_of(" \t", 6);
    if (media && value != std::string_view::npos && StartsWithAnyCase(field.substr(value), "bytes=")) {
      received.replace(line + value, 5, "bytes");
      line = next;
      continue;
    }
    received.erase(line, next - line);
    end -= next - line;
  }
}

// cpp-httplib sets SO_REUSEPORT, which lets a second service listen on a port
// this one serves and take half its connections. SO_REUSEADDR alone lets a
// restart bind at once and refuses a port another socket listens on.
void ReuseAddressOnly(socket_t sock) {
  int on = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

}  // namespace

MusicServer::MusicServer(const ConnectionLimits& limits, int workers)
    : limits_(limits), room_(limits, [this](ConnectionPtr connection) { Enqueue(std::move(connection)); }) {
  new_task_queue = [] { return new AdmitAtOnce; };
  set_socket_options(ReuseAddressOnly);
  // Our routes take no bodies; a small one is read, a larger one refused.
  set_payload_max_length(64 * 1024);
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(false); });
}

MusicServer::~MusicServer() {
  Stop();
  for (std::thread& worker : workers_) worker.join();
  std::vector<std::thread> transferers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    transferers.swap(transferers_);
  }
  for (std::thread& transferer : transferers) transferer.join();
}

int MusicServer::Bind(const std::string& host, int port) {
  int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // cpp-httplib listens with a backlog of 5, which drops connections under a
  // burst of clients; listen() again sets the system's.
  if (bound > 0 && ::listen(svr_sock_, SOMAXCONN) != 0) return -1;
  return bound;
}

bool MusicServer::Serve() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return true;
    serving_ = true;
  }
  bool served = listen_after_bind();
  serving_ = false;
  return served;
}

void MusicServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (int fd : answering_) shutdown(fd, SHUT_RDWR);
  }
  wakeWorkers_.notify_all();
  wakeTransferers_.notify_all();
  // stop() acts only on a server that has begun to accept.
  while (serving_ && !is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  stop();
  room_.Stop();
}

bool MusicServer::process_and_close_socket(socket_t sock) {
  // An answer is written as head and body: without this the body waits for
  // the client's delayed acknowledgement of the head.
  int on = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  room_.Admit(std::make_unique<Connection>(sock));
  return true;
}

void MusicServer::Enqueue(ConnectionPtr connection) {
  bool transfer = IsTransfer(connection->received);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    (transfer ? transfers_ : ready_).push_back(std::move(connection));
    if (transfer && transfers_.size() > idleTransferers_ && transferers_.size() < limits_.maxTransfers)
      transferers_.emplace_back([this] { Work(true); });
  }
  (transfer ? wakeTransferers_ : wakeWorkers_).notify_one();
}

void MusicServer::Work(bool transfers) {
  std::deque<ConnectionPtr>& queue = transfers ? transfers_ : ready_;
  std::condition_variable& wake = transfers ? wakeTransferers_ : wakeWorkers_;
  while (true) {
    ConnectionPtr connection;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (transfers) ++idleTransferers_;
      wake.wait(lock, [&] { return stopping_ || !queue.empty(); });
      if (transfers) --idleTransferers_;
      if (stopping_) {
        queue.clear();
        return;
      }
      connection = std::move(queue.front());
      queue.pop_front();
      answering_.insert(connection->fd);
    }
    AfterAnswer after = Answer(*connection, transfers);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answering_.erase(connection->fd);
      if (stopping_) after = AfterAnswer::kClose;
    }
    if (after == AfterAnswer::kWait) room_.Admit(std::move(connection));
    if (after == AfterAnswer::kNext) Enqueue(std::move(connection));
  }
}

MusicServer::AfterAnswer MusicServer::Answer(Connection& connection, bool transfers) {
  // Requests that came together are answered together while they are of
  // this worker's kind; the next of the other kind is handed on.
  do {
    DropUnservedRanges(connection.received);
    ConnectionStream stream(connection, limits_);
    bool last = ++connection.requests >= limits_.maxRequestsPerConnection;
    bool closed = false;
    bool answered = process_request(stream, last, closed, nullptr);
    connection.received.erase(0, stream.consumed());
    if (!answered || closed || last) return AfterAnswer::kClose;
    if (HeaderEnd(connection.received, 0) == std::string::npos) return AfterAnswer::kWait;
  } while (IsTransfer(connection.received) == transfers);
  return AfterAnswer::kNext;
}

}  // namespace library

// Connections wait here, holding no worker, until a whole request header has
// arrived. Slow, oversized and surplus ones are answered and closed here, so
// they never keep the workers from others.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace library {

using Clock = std::chrono::steady_clock;

struct ConnectionLimits {
  std::chrono::milliseconds headerTime{10000};  // for a whole request header to arrive
  std::chrono::milliseconds ioTime{5000};       // for a body to arrive, or a write to make progress
  size_t maxHeaderBytes = 16 * 1024;            // request line and headers together
  size_t maxHeaderLines = 100;
  size_t maxConnections = 512;
  int maxRequestsPerConnection = 100;
  size_t maxTransfers = 64;  // media and covers written at once; more wait their turn
};

struct Connection {
  explicit Connection(int socket) : fd(socket) {}
  ~Connection();
  int fd;
  std::string received;  // bytes read from the socket, not yet taken by a request
  size_t scanned = 0;    // how far `received` was searched for the header's end
  int requests = 0;
  Clock::time_point deadline;
  bool closing = false;  // answered with an error: input is drained until the deadline, then closed
};

using ConnectionPtr = std::unique_ptr<Connection>;

class WaitingRoom {
 public:
  // `ready` is called on the room's thread with each connection whose
  // received bytes hold a whole request header.
  WaitingRoom(const ConnectionLimits& limits, std::function<void(ConnectionPtr)> ready);
  ~WaitingRoom();

  // From any thread. The connection's socket is made non-blocking.
  void Admit(ConnectionPtr connection);
  // Closes every waiting connection and ends the thread.
  void Stop();

 private:
  void Run();
  void TakeAdmitted(std::vector<ConnectionPtr>& waiting);
  // False when the connection is done with (closed or handed on).
  bool Receive(ConnectionPtr& connection);
  bool Check(ConnectionPtr& connection);
  void Refuse(Connection& connection, int status, const char* reason, const std::string& message);

  ConnectionLimits limits_;
  std::function<void(ConnectionPtr)> ready_;
  int wake_ = -1;  // eventfd
  std::mutex mutex_;
  std::vector<ConnectionPtr> admitted_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

// Where a header ends in `bytes` (just past its blank line), searching from
// `from`; npos while it has not arrived.
size_t HeaderEnd(const std::string& bytes, size_t from);

}  // namespace library

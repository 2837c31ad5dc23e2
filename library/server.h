// The HTTP server of the service: cpp-httplib's request handling, with our own
// connection handling around it. Requests reach a worker only once their
// header is whole, the listen backlog is the system's, and Stop() ends every
// connection at once, whatever its client does. Media and covers, which a
// client may take minutes to read, are written by threads of their own, so
// they never keep a search or a detail waiting.
#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "library/waiting_room.h"

namespace library {

class MusicServer : public httplib::Server {
 public:
  explicit MusicServer(const ConnectionLimits& limits = {}, int workers = 8);
  ~MusicServer() override;

  // The port bound (the one asked, or a free one for 0), or -1, also when
  // another program listens on it.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false if it could not.
  bool Serve();
  // From any thread, also before Serve() has begun.
  void Stop();

 private:
  bool process_and_close_socket(socket_t sock) override;
  enum class AfterAnswer { kClose, kWait, kNext };
  void Enqueue(ConnectionPtr connection);
  void Work(bool transfers);
  AfterAnswer Answer(Connection& connection, bool transfers);

  ConnectionLimits limits_;
  WaitingRoom room_;
  std::mutex mutex_;
  std::condition_variable wakeWorkers_;
  std::condition_variable wakeTransferers_;
  std::deque<ConnectionPtr> ready_;
  std::deque<ConnectionPtr> transfers_;  // requests for media and covers
  std::set<int> answering_;              // sockets a worker holds
  bool stopping_ = false;
  std::atomic<bool> serving_ = false;
  std::vector<std::thread> workers_;
  // Started as transfers come, up to limits_.maxTransfers, and kept.
  std::vector<std::thread> transferers_;
  size_t idleTransferers_ = 0;
};

}  // namespace library

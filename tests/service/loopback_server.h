// Real HTTP servers on loopback, on ephemeral ports, for the service tests.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <string>
#include <thread>

// A cpp-httplib server answering on 127.0.0.1 while it lives; add handlers
// to `server` before the first request.
class LoopbackServer {
 public:
  LoopbackServer() : port_(server.bind_to_any_port("127.0.0.1")) {
    thread_ = std::thread([this] { server.listen_after_bind(); });
  }
  ~LoopbackServer() {
    while (!server.is_running()) std::this_thread::yield();
    server.stop();
    thread_.join();
  }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return "http://" + Host() + path; }

  httplib::Server server;

 private:
  int port_;
  std::thread thread_;
};

// A socket bound to a loopback port; listening, it accepts connections into
// its backlog and never answers them.
class RawSocket {
 public:
  explicit RawSocket(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (listening) listen(fd_, 8);
  }
  ~RawSocket() { close(fd_); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_;
  int port_ = 0;
};

// The --listen option: where the service accepts connections.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace library {

struct ListenAddress {
  std::string host = "127.0.0.1";  // loopback unless asked otherwise
  int port = 4917;
};

// "HOST:PORT" or "[IPv6]:PORT"; port 0 asks for any free port.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

bool IsLoopbackHost(const std::string& host);

// Whether a connection's peer, as the server gives its address ("127.0.0.1",
// "::1", an IPv4 one of a dual-stack socket unwrapped), is this machine's loopback.
bool IsLoopbackPeer(const std::string& address);

// "host:port" as it goes into addresses, brackets around an IPv6 host.
std::string HostAndPort(const std::string& host, int port);

}  // namespace library

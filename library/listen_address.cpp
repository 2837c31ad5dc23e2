/*
 * Splits and joins host and port text, and tells loopback addresses from others. Brackets around
 * an IPv6 host are removed when parsing and put back by HostAndPort.
 */
#include "library/listen_address.h"

namespace library {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  // The last colon separates the port, since an IPv6 host has colons of its own.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 host needs its brackets
  }
  // Five digits at most keep the sum below within an int; 99999 is then refused by the range
  // check.
  if (port.empty() || port.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return std::nullopt;
  return ListenAddress{std::string(host), value};
}

bool IsLoopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool IsLoopbackPeer(const std::string& address) {
  if (address == "::1") return true;
  if (address.rfind("127.", 0) != 0) return false;
  // Digits and dots only: a name that merely starts with "127." does not pass.
  return address.find_first_not_of("0123456789.") == std::string::npos;
}

std::string HostAndPort(const std::string& host, int port) {
  bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace library

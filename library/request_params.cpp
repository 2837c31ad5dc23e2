/*
 * Turns the text of a request into checked numbers and names, giving nothing when any part of it
 * is wrong. The numeric parsers all rest on ParseBounded, and the list, media and cover parsers
 * cut their text up and hand the id to ParseSongId. CheckHost stands apart: it splits a Host
 * header into name and port and compares both with the connection's own.
 */
#include "library/request_params.h"

#include <cctype>

#include "library/catalog.h"
#include "library/listen_address.h"

namespace library {

namespace {

// Refuses empty text, signs and spaces, so callers need no check of their own for them.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Decimal digits into a value no larger than `max`.
std::optional<uint64_t> ParseBounded(std::string_view text, uint64_t max) {
  if (!AllDigits(text) || text.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    value = value * 10 + uint64_t(c - '0');
    // Checking after each digit stops before the value can wrap: with a max of 65535, "70000"
    // fails at its fifth digit.
    if (value > max) return std::nullopt;
  }
  return value;
}

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

}  // namespace

std::optional<uint64_t> ParseSongId(std::string_view text) {
  std::optional<uint64_t> id = ParseBounded(text, kMaxId);
  if (!id || *id == 0) return std::nullopt;
  return id;
}

std::optional<std::vector<uint64_t>> ParseIdList(std::string_view text) {
  std::vector<uint64_t> ids;
  while (true) {
    size_t comma = text.find(',');
    // Without a comma, substr takes all that is left. A trailing comma leaves empty text for the
    // next round, so "5," is refused as a whole.
    std::optional<uint64_t> id = ParseSongId(text.substr(0, comma));
    // Checked before the push, so 100 ids pass and a 101st refuses the list. Repeated ids are kept
    // and count.
    if (!id || ids.size() == kMaxDetailIds) return std::nullopt;
    ids.push_back(*id);
    if (comma == std::string_view::npos) return ids;
    text.remove_prefix(comma + 1);
  }
}

std::optional<uint64_t> ParseMediaId(std::string_view text) {
  constexpr std::string_view kSuffix = ".mp3";
  if (text.size() > kSuffix.size() && text.substr(text.size() - kSuffix.size()) == kSuffix)
    text.remove_suffix(kSuffix.size());
  return ParseSongId(text);
}

std::optional<CoverName> ParseCoverName(std::string_view text) {
  // Splits at the first dot, so "7.tar.gz" has the extension "tar.gz" and fails on its second dot.
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::optional<uint64_t> id = ParseSongId(text.substr(0, dot));
  std::string_view ext = text.substr(dot + 1);
  if (!id || ext.empty() || ext.size() > 8) return std::nullopt;
  for (char c : ext) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return CoverName{*id, std::string(ext)};
}

std::optional<size_t> ParseLimit(std::string_view text) {
  if (!AllDigits(text)) return std::nullopt;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  // Leading zeros are gone by now, so more than six digits means at least a million: capped
  // without being parsed.
  if (text.size() > 6) return kMaxSearchLimit;
  std::optional<uint64_t> value = ParseBounded(text, 999999);
  // "000" has been cut down to "0" and is refused here.
  if (!value || *value == 0) return std::nullopt;
  return std::min<size_t>(*value, kMaxSearchLimit);
}

HostCheck CheckHost(std::string_view hostHeader, const std::string& localAddress, int localPort,
                    std::string& linkHost) {
  if (hostHeader.empty() || hostHeader.size() > 255) return HostCheck::kMalformed;
  std::string host;
  std::string_view rest;
  if (hostHeader.front() == '[') {
    size_t close = hostHeader.find(']');
    // A position of 1 means empty brackets, "[]".
    if (close == std::string_view::npos || close == 1) return HostCheck::kMalformed;
    for (char c : hostHeader.substr(1, close - 1)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return HostCheck::kMalformed;
    }
    host = hostHeader.substr(1, close - 1);
    rest = hostHeader.substr(close + 1);
  } else {
    // An IPv6 address without brackets fails: "::1" leaves an empty host, "fe80::1" leaves ":1" as
    // its port.
    size_t colon = hostHeader.find(':');
    host = hostHeader.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : hostHeader.substr(colon);
    if (host.empty()) return HostCheck::kMalformed;
    for (char c : host) {
      if (!IsHostChar(c)) return HostCheck::kMalformed;
    }
  }
  std::optional<uint64_t> port = 80;
  if (!rest.empty()) {
    if (rest.front() != ':') return HostCheck::kMalformed;
    port = ParseBounded(rest.substr(1), 65535);
    if (!port) return HostCheck::kMalformed;
  }
  for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string local = localAddress;
  for (char& c : local) c = char(std::tolower(static_cast<unsigned char>(c)));
  // With localPort 8080, "LOCALHOST:8080" is ours, but a bare "localhost" means port 80 and is
  // foreign.
  if (int(*port) != localPort || (host != "localhost" && host != local)) return HostCheck::kForeign;
  // Set on this path only; for the other results linkHost keeps what the caller had in it.
  linkHost = HostAndPort(host, localPort);
  return HostCheck::kOwn;
}

}  // namespace library

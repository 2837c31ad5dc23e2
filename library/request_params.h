// Checking what a request asks for. Every value is validated here; nothing of a
// request ever names a file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace library {

inline constexpr size_t kDefaultSearchLimit = 30;
inline constexpr size_t kMaxSearchLimit = 100;
inline constexpr size_t kMaxDetailIds = 100;

// A song id in decimal: 1 to 2^53 - 1.
std::optional<uint64_t> ParseSongId(std::string_view text);

// "ID[,ID...]", at most kMaxDetailIds of them.
std::optional<std::vector<uint64_t>> ParseIdList(std::string_view text);

// The media endpoint's "ID.mp3" (a bare "ID" is accepted too).
std::optional<uint64_t> ParseMediaId(std::string_view text);

// "ID.EXT" of a cover address.
struct CoverName {
  uint64_t id;
  std::string ext;
};
std::optional<CoverName> ParseCoverName(std::string_view text);

// A positive decimal count; values above kMaxSearchLimit give kMaxSearchLimit.
std::optional<size_t> ParseLimit(std::string_view text);

enum class HostCheck { kOwn, kForeign, kMalformed };

// Whether a Host header names this service: the address the connection came
// to (`localAddress`) or localhost, with its port (80 when the header names
// none). A web page can give any name of its own to our address (DNS
// rebinding), so no other name is served. For kOwn, `linkHost` is the
// "host:port" to put in the addresses we hand out.
HostCheck CheckHost(std::string_view hostHeader, const std::string& localAddress, int localPort,
                    std::string& linkHost);

}  // namespace library

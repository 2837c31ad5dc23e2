// Podcast feeds: RSS 2.0 (with the iTunes namespace) and Atom, read with
// libxml2 that never loads a DTD, an external entity or anything from the
// network. Texts are UTF-8; every address kept is absolute http or https.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FeedEpisode {
  std::string guid;  // the feed's id, else the enclosure's address
  std::string title;
  int64_t published = 0;    // Unix seconds; 0 when the feed gives no date
  std::string url;          // the enclosure
  std::string type;         // as the feed names it; not trusted for playing
  int64_t length = 0;       // bytes as announced; 0 when unknown
  int64_t durationMs = 0;   // 0 when unknown
  std::string description;  // plain text
};

struct Feed {
  std::string title;
  std::string author;
  std::string picture;
  std::string description;            // plain text
  std::vector<FeedEpisode> episodes;  // in the feed's order, first of each guid only
};

enum class FeedFault { None, TooLarge, TooManyItems, NotXml, NotFeed };

constexpr size_t MaxFeedBytes = 20 * 1024 * 1024;
constexpr size_t MaxFeedItems = 100000;

// `address` is where the feed was read from: relative addresses are resolved against it.
FeedFault ParseFeed(std::string_view body, const std::string& address, Feed& feed);
// The user's words for a fault (ANSI): "订阅源过大" ...
const char* FeedFaultText(FeedFault fault);

// "3600", "59:30", "1:02:03", "1:02:03.5"; 0 for anything else.
int64_t ParseFeedDuration(std::string_view text);
// RFC 822 (RSS) and RFC 3339 (Atom) dates as Unix seconds; 0 when unreadable.
int64_t ParseFeedDate(std::string_view text);
// HTML or plain text as plain text: tags gone, entities decoded, blank runs folded.
std::string FeedPlainText(std::string_view html);
// `reference` resolved against `base`; empty unless the result is http or https.
std::string ResolveFeedAddress(const std::string& base, const std::string& reference);
// http:// and https:// only (case-insensitive scheme), with a host.
bool IsWebAddress(std::string_view address);

/*
 * Turns a downloaded RSS or Atom document into a Feed and its episodes. ParseFeed has libxml2
 * parse the body, picks a reader by the root element to fill in the feed's own fields and collect
 * the item nodes, then reads those nodes into episodes. Both formats share the helpers for text,
 * dates, durations and addresses. The date and duration parsers answer 0 for what they cannot
 * read, so a bad value leaves one field unset instead of failing the feed.
 */
#include "service/feed.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace {

// Namespaces are compared by these exact strings, since the prefix in front of an element is the
// feed's own choice. They are identifiers and are not fetched.
constexpr char kItunes[] = "http://www.itunes.com/dtds/podcast-1.0.dtd";
constexpr char kAtom[] = "http://www.w3.org/2005/Atom";
constexpr char kContent[] = "http://purl.org/rss/1.0/modules/content/";
constexpr char kDublinCore[] = "http://purl.org/dc/elements/1.1/";
constexpr char kMedia[] = "http://search.yahoo.com/mrss/";

// No NOENT and no DTDLOAD: an entity stays a reference node, which TextOf
// skips, so a feed cannot pull in a file or an address through one.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

// Lets a unique_ptr free the document on whichever return ParseFeed takes.
struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Elements of no namespace or of `ns`, by local name.
bool Is(const xmlNode* node, const char* name, const char* ns = nullptr) {
  if (node->type != XML_ELEMENT_NODE || std::strcmp(Name(node), name) != 0) return false;
  const char* href = node->ns ? reinterpret_cast<const char*>(node->ns->href) : nullptr;
  // Without `ns` an element in a namespace is refused, so a plain "title" is not confused with the
  // iTunes "title".
  if (!ns) return href == nullptr;
  return href && std::strcmp(href, ns) == 0;
}

// The element's own text and CDATA, its descendants' too; entity references are left out.
void AppendText(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      if (child->content) out += reinterpret_cast<const char*>(child->content);
    } else if (child->type == XML_ELEMENT_NODE) {
      AppendText(child, out);
    }
  }
}

// The casts to unsigned char matter: isspace is undefined for the negative values that UTF-8 bytes
// can have as plain char.
std::string Trim(std::string text) {
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  size_t end = text.size();
  while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(start, end - start);
}

std::string TextOf(const xmlNode* node) {
  std::string text;
  AppendText(node, text);
  return Trim(std::move(text));
}

// Matches on the local name, whatever the attribute's namespace, and returns the first match
// trimmed. A missing attribute and an empty one both give "".
std::string Attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
    if (std::strcmp(reinterpret_cast<const char*>(attr->name), name) != 0) continue;
    std::string text;
    for (const xmlNode* child = attr->children; child; child = child->next) {
      if (child->type == XML_TEXT_NODE && child->content)
        text += reinterpret_cast<const char*>(child->content);
    }
    return Trim(std::move(text));
  }
  return {};
}

// Reads leading digits and ignores what follows, so "123 bytes" gives 123. Text without a number,
// zero and negative values all give 0, which stands for an unknown length.
int64_t Number(const std::string& text) {
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() && value > 0 ? value : 0;
}

// The first value that is not empty wins; an empty element leaves the field open for a later one.
void KeepFirst(std::string& field, std::string value) {
  if (field.empty()) field = std::move(value);
}

// Walks the item's children in document order. Titles go through FeedPlainText after the XML
// parser has already decoded them, because feeds often carry escaped HTML inside the XML text.
void ReadRssItem(const xmlNode* item, const std::string& address, FeedEpisode& episode) {
  std::string description, summary;
  for (const xmlNode* n = item->children; n; n = n->next) {
    if (Is(n, "guid")) {
      KeepFirst(episode.guid, TextOf(n));
    } else if (Is(n, "title")) {
      KeepFirst(episode.title, FeedPlainText(TextOf(n)));
    } else if (Is(n, "pubDate") || Is(n, "date", kDublinCore)) {
      // A date that cannot be read leaves 0 here, so a later date element still gets its chance.
      if (!episode.published) episode.published = ParseFeedDate(TextOf(n));
    } else if (Is(n, "enclosure") && episode.url.empty()) {
      // A refused address leaves url empty, so a later enclosure is still tried and replaces type
      // and length with its own. The three fields therefore describe the same enclosure.
      episode.url = ResolveFeedAddress(address, Attribute(n, "url"));
      episode.type = Attribute(n, "type");
      episode.length = Number(Attribute(n, "length"));
    } else if (Is(n, "duration", kItunes)) {
      episode.durationMs = ParseFeedDuration(TextOf(n));
    } else if (Is(n, "description")) {
      KeepFirst(description, TextOf(n));
    } else if (Is(n, "encoded", kContent) || Is(n, "summary", kItunes)) {
      KeepFirst(summary, TextOf(n));
    } else if (Is(n, "title", kItunes)) {
      KeepFirst(episode.title, FeedPlainText(TextOf(n)));
    }
  }
  // The choice waits until the loop is over, so it does not depend on the order of the elements:
  // the plain description wins, and the encoded content or iTunes summary fills in for it.
  episode.description = FeedPlainText(description.empty() ? summary : description);
}

// The Atom counterpart of ReadRssItem: the id serves as guid, and the audio is a link whose rel is
// "enclosure", with its address in href.
void ReadAtomEntry(const xmlNode* entry, const std::string& address, FeedEpisode& episode) {
  std::string summary, content, updated;
  for (const xmlNode* n = entry->children; n; n = n->next) {
    if (Is(n, "id", kAtom)) {
      KeepFirst(episode.guid, TextOf(n));
    } else if (Is(n, "title", kAtom)) {
      KeepFirst(episode.title, FeedPlainText(TextOf(n)));
    } else if (Is(n, "published", kAtom)) {
      episode.published = ParseFeedDate(TextOf(n));
    } else if (Is(n, "updated", kAtom)) {
      updated = TextOf(n);
    } else if (Is(n, "link", kAtom) && Attribute(n, "rel") == "enclosure" && episode.url.empty()) {
      episode.url = ResolveFeedAddress(address, Attribute(n, "href"));
      episode.type = Attribute(n, "type");
      episode.length = Number(Attribute(n, "length"));
    } else if (Is(n, "duration", kItunes)) {
      episode.durationMs = ParseFeedDuration(TextOf(n));
    } else if (Is(n, "summary", kAtom)) {
      summary = TextOf(n);
    } else if (Is(n, "content", kAtom)) {
      content = TextOf(n);
    }
  }
  // An entry with no readable publication date takes the time of its last update; if that is
  // missing too, the empty text parses to 0.
  if (!episode.published) episode.published = ParseFeedDate(updated);
  episode.description = FeedPlainText(summary.empty() ? content : summary);
}

// Fills in the feed's own fields but only collects the item nodes, so ParseFeed can check their
// number before it builds an episode.
void ReadRssChannel(const xmlNode* channel, const std::string& address, Feed& feed,
                    std::vector<const xmlNode*>& items) {
  std::string description, summary, image, itunesImage, editor;
  for (const xmlNode* n = channel->children; n; n = n->next) {
    if (Is(n, "item")) {
      items.push_back(n);
    } else if (Is(n, "title")) {
      KeepFirst(feed.title, FeedPlainText(TextOf(n)));
    } else if (Is(n, "author", kItunes)) {
      KeepFirst(feed.author, FeedPlainText(TextOf(n)));
    } else if (Is(n, "managingEditor") || Is(n, "creator", kDublinCore)) {
      KeepFirst(editor, FeedPlainText(TextOf(n)));
    } else if (Is(n, "image", kItunes)) {
      // The iTunes image holds its address in an attribute, while the plain RSS image below has it
      // in a child element.
      KeepFirst(itunesImage, Attribute(n, "href"));
    } else if (Is(n, "image")) {
      for (const xmlNode* m = n->children; m; m = m->next) {
        if (Is(m, "url")) KeepFirst(image, TextOf(m));
      }
    } else if (Is(n, "thumbnail", kMedia)) {
      KeepFirst(image, Attribute(n, "url"));
    } else if (Is(n, "description")) {
      KeepFirst(description, TextOf(n));
    } else if (Is(n, "summary", kItunes)) {
      KeepFirst(summary, TextOf(n));
    }
  }
  // The iTunes author is preferred wherever it stands; the editor or creator is used when there is
  // none.
  if (feed.author.empty()) feed.author = editor;
  // The iTunes picture is the square one podcast programs show.
  feed.picture = ResolveFeedAddress(address, itunesImage.empty() ? image : itunesImage);
  feed.description = FeedPlainText(description.empty() ? summary : description);
}

// Does for an Atom root what ReadRssChannel does for a channel; here the entries and the feed's
// own fields are direct children of the root.
void ReadAtomFeed(const xmlNode* root, const std::string& address, Feed& feed,
                  std::vector<const xmlNode*>& entries) {
  std::string logo, icon, itunesImage;
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (Is(n, "entry", kAtom)) {
      entries.push_back(n);
    } else if (Is(n, "title", kAtom)) {
      KeepFirst(feed.title, FeedPlainText(TextOf(n)));
    } else if (Is(n, "author", kAtom)) {
      for (const xmlNode* m = n->children; m; m = m->next) {
        if (Is(m, "name", kAtom)) KeepFirst(feed.author, FeedPlainText(TextOf(m)));
      }
    } else if (Is(n, "author", kItunes)) {
      KeepFirst(feed.author, FeedPlainText(TextOf(n)));
    } else if (Is(n, "logo", kAtom)) {
      logo = TextOf(n);
    } else if (Is(n, "icon", kAtom)) {
      icon = TextOf(n);
    } else if (Is(n, "image", kItunes)) {
      KeepFirst(itunesImage, Attribute(n, "href"));
    } else if (Is(n, "subtitle", kAtom)) {
      KeepFirst(feed.description, FeedPlainText(TextOf(n)));
    }
  }
  // Order of preference: the iTunes image, then the logo, then the icon. With none of them the
  // empty reference resolves to "".
  const std::string& picture = !itunesImage.empty() ? itunesImage : !logo.empty() ? logo : icon;
  feed.picture = ResolveFeedAddress(address, picture);
}

// Reads up to `most` digits from `at` and leaves `at` on the first character not taken. With no
// digit there it returns -1, which keeps a missing number apart from a real 0.
int Digits(std::string_view text, size_t& at, size_t most) {
  int value = 0;
  size_t start = at;
  while (at < text.size() && at - start < most && std::isdigit(static_cast<unsigned char>(text[at]))) {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  return at > start ? value : -1;
}

void SkipSpaces(std::string_view text, size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
}

// Seconds since 1970 for a date and time taken as UTC. 0 means no date, so years before 1970 are
// refused; second 60 is let through for leap seconds.
int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 60) {
    return 0;
  }
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm reads the fields as UTC; mktime would apply the machine's own time zone.
  return static_cast<int64_t>(timegm(&t));
}

// "+0800", "-05:00", "Z", "GMT", "EST" ... as seconds east of UTC.
bool ZoneOffset(std::string_view zone, int64_t& offset) {
  // An absent zone counts as UTC, so a date without a time is accepted as well.
  offset = 0;
  if (zone.empty() || zone == "Z" || zone == "GMT" || zone == "UT" || zone == "UTC") return true;
  static const struct {
    const char* name;
    int hours;
  } kZones[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& z : kZones) {
    if (zone == z.name) {
      offset = z.hours * 3600;
      return true;
    }
  }
  if (zone[0] != '+' && zone[0] != '-') return zone.size() == 1;  // military letters: taken as UTC
  size_t at = 1;
  int hours = Digits(zone, at, 2);
  // The colon is optional, so "+0800" and "+08:00" both read as 8 and 0.
  if (at < zone.size() && zone[at] == ':') ++at;
  int minutes = Digits(zone, at, 2);
  if (hours < 0 || minutes < 0) return false;
  // The sign covers hours and minutes together: "-0530" gives -(18000 + 1800) = -19800.
  offset = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
  return true;
}

// Reads year-month-day, then optionally a time, a fraction that is skipped, and a zone.
// "2024-03-01T08:00:00+08:00" is 1709280000 as local time, and less 28800 that gives 1709251200.
int64_t ParseRfc3339(std::string_view text) {
  size_t at = 0;
  int year = Digits(text, at, 4);
  // Digits may stop early, so `at` must be 4 for a four-digit year. The bounds test comes first
  // because the last test both reads the separator and steps over it.
  if (at != 4 || at >= text.size() || text[at++] != '-') return 0;
  int month = Digits(text, at, 2);
  if (at >= text.size() || text[at++] != '-') return 0;
  int day = Digits(text, at, 2);
  int hour = 0, minute = 0, second = 0;
  if (at < text.size() && (text[at] == 'T' || text[at] == 't' || text[at] == ' ')) {
    ++at;
    hour = Digits(text, at, 2);
    if (at >= text.size() || text[at++] != ':') return 0;
    minute = Digits(text, at, 2);
    if (at < text.size() && text[at] == ':') {
      ++at;
      second = Digits(text, at, 2);
    }
    if (at < text.size() && text[at] == '.') {
      ++at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    }
  }
  int64_t offset = 0;
  if (!ZoneOffset(text.substr(at), offset)) return 0;
  int64_t local = Utc(year, month, day, hour, minute, second);
  // A 0 from Utc means failure and must stay 0; taking the offset from it would turn it into a
  // false time.
  return local ? local - offset : 0;
}

// Reads dates such as "Fri, 01 Mar 2024 08:00:00 +0800". The weekday and the seconds may be
// missing, but the hour and minute may not.
int64_t ParseRfc822(std::string_view text) {
  static const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  size_t at = 0;
  SkipSpaces(text, at);
  // Whatever stands before the comma is skipped unread, so a weekday in any language will do.
  if (size_t comma = text.find(','); comma != std::string_view::npos) at = comma + 1;
  SkipSpaces(text, at);
  int day = Digits(text, at, 2);
  SkipSpaces(text, at);
  if (at + 3 > text.size()) return 0;
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    // Three letters decide the month in either case, and the loop below skips the rest of the
    // word, so "March" works like "Mar".
    if (strncasecmp(text.data() + at, kMonths[m], 3) == 0) month = m + 1;
  }
  while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  SkipSpaces(text, at);
  size_t yearStart = at;
  int year = Digits(text, at, 4);
  // Two-digit years turn at 50: 24 becomes 2024 and 99 becomes 1999. The test counts the digits
  // read, not the value.
  if (year >= 0 && at - yearStart == 2) year += year < 50 ? 2000 : 1900;
  SkipSpaces(text, at);
  int hour = Digits(text, at, 2);
  if (at >= text.size() || text[at++] != ':') return 0;
  int minute = Digits(text, at, 2);
  int second = 0;
  if (at < text.size() && text[at] == ':') {
    ++at;
    second = Digits(text, at, 2);
  }
  SkipSpaces(text, at);
  // The zone ends at the next space, so a remark after it, as in "+0800 (CST)", is ignored.
  size_t zoneEnd = at;
  while (zoneEnd < text.size() && !std::isspace(static_cast<unsigned char>(text[zoneEnd]))) ++zoneEnd;
  int64_t offset = 0;
  if (!ZoneOffset(text.substr(at, zoneEnd - at), offset)) return 0;
  // Numbers that were missing arrive as -1 and a month with an unknown name as 0; they are refused
  // together here, before the date is built.
  if (day < 0 || month == 0 || year < 0 || hour < 0 || minute < 0 || second < 0) return 0;
  int64_t local = Utc(year, month, day, hour, minute, second);
  return local ? local - offset : 0;
}

// Writes a code point as UTF-8 in one to four bytes. Zero, surrogates and values past 0x10FFFF
// become the replacement character U+FFFD. For example, 0x2019 takes the three-byte branch and
// gives E2 80 99.
void AppendCodePoint(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// An entity at `at` ('&'); false leaves the '&' as text.
bool DecodeEntity(std::string_view html, size_t& at, std::string& out) {
  size_t semi = html.find(';', at);
  // A semicolon more than 10 bytes away is taken as ordinary punctuation further on, not as the
  // end of this entity.
  if (semi == std::string_view::npos || semi - at > 10) return false;
  std::string_view name = html.substr(at + 1, semi - at - 1);
  if (!name.empty() && name[0] == '#') {
    bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return false;
    char* end = nullptr;
    unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    // strtoul stops at the first character it cannot use, so anything left over means this was not
    // a number.
    if (*end) return false;
    AppendCodePoint(out, cp);
  } else {
    static const struct {
      const char* name;
      unsigned long cp;
    } kNamed[] = {{"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},
                  {"apos", '\''},    {"nbsp", 0xA0},    {"hellip", 0x2026}, {"mdash", 0x2014},
                  {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"ldquo", 0x201C},
                  {"rdquo", 0x201D}, {"copy", 0xA9},    {"reg", 0xAE}};
    bool found = false;
    for (const auto& e : kNamed) {
      if (name == e.name) {
        // A named non-breaking space becomes a plain one, which FeedPlainText can then merge with
        // the spaces around it.
        AppendCodePoint(out, e.cp == 0xA0 ? ' ' : e.cp);
        found = true;
      }
    }
    if (!found) return false;
  }
  // `at` moves on success alone, so after a false return the caller still stands on the '&'.
  at = semi + 1;
  return true;
}

// Compares the start of the tag without regard to case. The character after the name must not be a
// letter or digit, so "p class" and "p/" match "p" but "pre" does not.
bool TagIs(std::string_view tag, const char* name) {
  size_t n = std::strlen(name);
  if (tag.size() < n || strncasecmp(tag.data(), name, n) != 0) return false;
  return tag.size() == n || !std::isalnum(static_cast<unsigned char>(tag[n]));
}

}  // namespace

// The text is a literal, so the caller has nothing to free. The switch has no default, which lets
// a compiler warn when a new fault gets no text.
const char* FeedFaultText(FeedFault fault) {
  switch (fault) {
    case FeedFault::None:
      return "";
    case FeedFault::TooLarge:
      return "订阅源超过 20 MB";
    case FeedFault::TooManyItems:
      return "订阅源的节目超过 100000 个";
    case FeedFault::NotXml:
      return "不是有效的 XML";
    case FeedFault::NotFeed:
      return "不是 RSS 或 Atom 订阅源";
  }
  return "";
}

// Empties `feed` first, so no episode of an earlier call survives, and the faults returned below
// leave it empty too. Episodes keep the document's order.
FeedFault ParseFeed(std::string_view body, const std::string& address, Feed& feed) {
  feed = Feed{};
  // Comes before the parse, where the size is narrowed to the int that libxml2 takes.
  if (body.size() >= MaxFeedBytes) return FeedFault::TooLarge;
  // Its first setting-up is not safe from two work items at once.
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  std::unique_ptr<xmlDoc, DocDeleter> doc(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, kParseOptions));
  if (!doc) return FeedFault::NotXml;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root) return FeedFault::NotXml;
  // These point into `doc` and own nothing, so the document has to outlive the loop that reads
  // them.
  std::vector<const xmlNode*> items;
  bool atom = false;
  if (Is(root, "rss")) {
    const xmlNode* channel = nullptr;
    for (const xmlNode* n = root->children; n && !channel; n = n->next) {
      if (Is(n, "channel")) channel = n;
    }
    if (!channel) return FeedFault::NotFeed;
    ReadRssChannel(channel, address, feed, items);
  } else if (Is(root, "feed", kAtom)) {
    atom = true;
    ReadAtomFeed(root, address, feed, items);
  } else {
    return FeedFault::NotFeed;
  }
  // The reader has already filled in the feed's own fields by now, so they are cleared before the
  // fault is returned.
  if (items.size() > MaxFeedItems) {
    feed = Feed{};
    return FeedFault::TooManyItems;
  }
  std::unordered_set<std::string> seen;
  for (const xmlNode* item : items) {
    FeedEpisode episode;
    if (atom) {
      ReadAtomEntry(item, address, episode);
    } else {
      ReadRssItem(item, address, episode);
    }
    // Nothing to play (or an address that is not on the web): not an episode.
    if (episode.url.empty()) continue;
    // The address stands in for a missing guid, and this has to happen before the duplicate test;
    // otherwise all episodes without a guid would count as the same one.
    if (episode.guid.empty()) episode.guid = episode.url;
    // insert reports false for a guid already seen, so the first of several equal episodes is
    // kept.
    if (!seen.insert(episode.guid).second) continue;
    feed.episodes.push_back(std::move(episode));
  }
  return FeedFault::None;
}

// Milliseconds from "seconds", "m:s" or "h:m:s", with an optional fraction. "1:30.5" reads as
// fields 1 and 30 with 500 ms, giving 90 * 1000 + 500 = 90500. Text in another form gives 0.
int64_t ParseFeedDuration(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty() || text.size() > 24) return 0;
  int64_t parts[3] = {0, 0, 0};
  int count = 0;
  size_t at = 0;
  int64_t millis = 0;
  while (true) {
    // Getting here with three fields read means another colon followed, so a fourth field is
    // refused before it can be written past the array.
    if (count == 3) return 0;
    size_t start = at;
    int64_t value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (at == start) return 0;
    parts[count++] = value;
    if (at == text.size()) break;
    if (text[at] == '.') {
      // A fraction of a second, on the last field only.
      ++at;
      // The first digit is worth 100 ms, then 10, then 1. After that the scale is 0, so further
      // digits are accepted but add nothing.
      int64_t scale = 100;
      size_t fractionStart = at;
      while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        millis += (text[at] - '0') * scale;
        scale /= 10;
        ++at;
      }
      if (at == fractionStart || at != text.size()) return 0;
      break;
    }
    if (text[at] != ':') return 0;
    ++at;
  }
  int64_t seconds = 0;
  for (int i = 0; i < count; ++i) {
    // Minutes and seconds after a colon are below 60.
    if (i > 0 && parts[i] >= 60) return 0;
    // Each step moves the earlier fields up by 60: 1:02:03 goes 1, 62, 3723. The first field has
    // no upper limit of 59, so "90:00" is 5400 seconds.
    seconds = seconds * 60 + parts[i];
  }
  // More than 100 days is taken as a wrong value, not as a length.
  if (seconds > 100LL * 24 * 3600) return 0;
  return seconds * 1000 + millis;
}

// Tells the two date forms apart by the '-' after a four-character year, then hands the trimmed
// text to the matching parser. The length test comes first, so reading index 4 stays in bounds.
int64_t ParseFeedDate(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.size() >= 10 && text[4] == '-' && std::isdigit(static_cast<unsigned char>(text[0]))) {
    return ParseRfc3339(text);
  }
  return ParseRfc822(text);
}

// Reduces HTML to words with single spaces and single line breaks. Gaps are only noted when met
// and written by emit ahead of the next word, so none appear at either end. "<p>One &amp;
// two</p><p>Three</p>" gives "One & two", a line break and "Three".
std::string FeedPlainText(std::string_view html) {
  std::string out;
  bool pendingSpace = false, pendingBreak = false;
  auto emit = [&](std::string_view piece) {
    if (!out.empty()) {
      // A break outranks a space, and several in a row still count as one, since they are flags
      // and not a count.
      if (pendingBreak) {
        out += '\n';
      } else if (pendingSpace) {
        out += ' ';
      }
    }
    pendingSpace = pendingBreak = false;
    out += piece;
  };
  size_t at = 0;
  while (at < html.size()) {
    char c = html[at];
    if (c == '<') {
      size_t close = html.find('>', at);
      // A '<' that is never closed ends the text here.
      if (close == std::string_view::npos) break;
      std::string_view tag = html.substr(at + 1, close - at - 1);
      bool ending = !tag.empty() && tag[0] == '/';
      std::string_view name = ending ? tag.substr(1) : tag;
      at = close + 1;
      if (!ending && (TagIs(name, "script") || TagIs(name, "style"))) {
        // Their text is code, not words.
        std::string end = TagIs(name, "script") ? "</script" : "</style";
        size_t found = std::string_view::npos;
        // Searched by hand because the closing tag may be in either case and find would compare
        // exactly.
        for (size_t i = at; i + end.size() <= html.size(); ++i) {
          if (strncasecmp(html.data() + i, end.c_str(), end.size()) == 0) {
            found = i;
            break;
          }
        }
        // With no closing tag the rest is all code, so nothing more is taken.
        if (found == std::string_view::npos) break;
        at = html.find('>', found);
        at = at == std::string_view::npos ? html.size() : at + 1;
        continue;
      }
      if (TagIs(name, "br") || TagIs(name, "p") || TagIs(name, "div") || TagIs(name, "li") ||
          TagIs(name, "h1") || TagIs(name, "h2") || TagIs(name, "h3") || TagIs(name, "tr")) {
        // Opening and closing tags both come here, so a paragraph is set apart on both sides.
        pendingBreak = true;
      } else {
        pendingSpace = true;
      }
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      pendingSpace = true;
      ++at;
      continue;
    }
    if (c == '&') {
      std::string decoded;
      if (DecodeEntity(html, at, decoded)) {
        // A decoded space is treated like typed white space, so it merges with its neighbours.
        if (decoded == " ") {
          pendingSpace = true;
        } else {
          emit(decoded);
        }
        continue;
      }
    }
    // Starts one past `at`, so an '&' that was not an entity is taken as text and the loop is sure
    // to advance. "AT&T" comes out whole, as "AT" and "&T" with no gap noted between them.
    size_t end = at + 1;
    while (end < html.size() && html[end] != '<' && html[end] != '&' &&
           !std::isspace(static_cast<unsigned char>(html[end]))) {
      ++end;
    }
    emit(html.substr(at, end - at));
    at = end;
  }
  return out;
}

// Accepts http and https in either case, and wants something other than '/' after the "://", so an
// address without a host is refused.
bool IsWebAddress(std::string_view address) {
  size_t colon = address.find("://");
  if (colon == std::string_view::npos) return false;
  std::string_view scheme = address.substr(0, colon);
  bool web = (scheme.size() == 4 && strncasecmp(scheme.data(), "http", 4) == 0) ||
             (scheme.size() == 5 && strncasecmp(scheme.data(), "https", 5) == 0);
  return web && address.size() > colon + 3 && address[colon + 3] != '/';
}

// Makes a reference absolute against the feed's own address: "ep1.mp3" lands beside the feed file,
// and an absolute reference keeps its own host. The web test runs on the result, so a relative
// reference passes when the feed itself came from the web.
std::string ResolveFeedAddress(const std::string& base, const std::string& reference) {
  if (reference.empty()) return {};
  xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(reference.c_str()),
                               reinterpret_cast<const xmlChar*>(base.c_str()));
  if (!built) return {};
  std::string resolved(reinterpret_cast<const char*>(built));
  // libxml2 allocated the string, so its own xmlFree releases it, after the copy is made.
  xmlFree(built);
  return IsWebAddress(resolved) ? resolved : std::string();
}

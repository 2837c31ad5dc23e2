/*
 * Turns lyrics text into lines to show. ParseText splits it and ReadLine sorts each line into
 * stamped or plain text, keeping the offset aside; SortedLines applies that offset once the whole
 * text is read, so its tag may stand on any line. ReadLrc then chooses: with no stamp at all the
 * plain lines are shown unsynced, otherwise they are dropped and the stamped ones are paired with
 * their translations. LrcFileText is a separate step for raw bytes, as the parser does not check
 * the encoding.
 */
#include "service/lrc.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "service/encoding.h"

namespace {

struct StampedLine {
  int64_t stampMs;
  std::string text;
  size_t source;  // the file's line it came from
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Digits from `pos`, at most `most` of them (so no number can overflow);
// nothing when there are none.
std::optional<int64_t> ReadDigits(std::string_view text, size_t& pos, size_t most, size_t* count = nullptr) {
  int64_t value = 0;
  size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos]) && pos - start < most)
    value = value * 10 + (text[pos++] - '0');
  if (pos == start) return std::nullopt;
  if (count) *count = pos - start;
  return value;
}

// "mm:ss", "mm:ss.x", "mm:ss.xx", "mm:ss.xxx", the fraction also after ':'.
std::optional<int64_t> ParseStamp(std::string_view text) {
  size_t pos = 0;
  // At most five digits are read: a sixth fails the colon test and refuses the stamp.
  std::optional<int64_t> minutes = ReadDigits(text, pos, 5);
  if (!minutes || pos >= text.size() || text[pos++] != ':') return std::nullopt;
  size_t secondDigits = 0;
  std::optional<int64_t> seconds = ReadDigits(text, pos, 2, &secondDigits);
  if (!seconds || secondDigits != 2) return std::nullopt;
  int64_t ms = (*minutes * 60 + *seconds) * 1000;
  if (pos == text.size()) return ms;
  if (text[pos] != '.' && text[pos] != ':') return std::nullopt;
  ++pos;
  size_t fractionDigits = 0;
  std::optional<int64_t> fraction = ReadDigits(text, pos, 3, &fractionDigits);
  if (!fraction || pos != text.size()) return std::nullopt;
  // Indexed by the number of fraction digits, so .5 is 500 ms and .05 is 50 ms: "01:02.5" gives
  // 62500.
  static constexpr int64_t Scale[] = {0, 100, 10, 1};
  return ms + *fraction * Scale[fractionDigits];
}

// An id tag such as "ar:Singer" or "offset:-200": a lower-case key and a colon.
bool IsIdTag(std::string_view inside, std::string_view& key, std::string_view& value) {
  size_t colon = inside.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  key = inside.substr(0, colon);
  // Only lower-case letters pass, so bracketed text such as "[Chorus: all]" is kept as a lyric.
  for (char c : key) {
    if (!(c >= 'a' && c <= 'z')) return false;
  }
  value = Trim(inside.substr(colon + 1));
  return true;
}

std::optional<int64_t> ParseOffset(std::string_view value) {
  int64_t sign = 1;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    if (value.front() == '-') sign = -1;
    value.remove_prefix(1);
  }
  size_t pos = 0;
  std::optional<int64_t> amount = ReadDigits(value, pos, 9);
  // Anything left over, such as a tenth digit, refuses the whole value, and ReadLine keeps the
  // offset it had.
  if (!amount || pos != value.size()) return std::nullopt;
  return sign * *amount;
}

// Word stamps "<mm:ss.xx>" taken out; any other '<' stays.
std::string WithoutWordStamps(std::string_view text) {
  std::string shown;
  for (size_t pos = 0; pos < text.size();) {
    // A '<' is skipped only when the text up to the next '>' is a valid stamp; otherwise that one
    // character is copied and the search goes on after it.
    size_t close = text[pos] == '<' ? text.find('>', pos) : std::string_view::npos;
    if (close != std::string_view::npos && ParseStamp(text.substr(pos + 1, close - pos - 1))) {
      pos = close + 1;
      continue;
    }
    shown += text[pos++];
  }
  return std::string(Trim(shown));
}

// Cut between characters, never inside one.
std::string Capped(std::string text) {
  if (text.size() <= MaxLyricLineBytes) return text;
  size_t end = MaxLyricLineBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

struct ParsedText {
  std::vector<StampedLine> stamped;  // in the file's order
  std::vector<std::string> plain;    // lines without a stamp
  int64_t offsetMs = 0;
  size_t lineCount = 0;
};

// Takes the stamps at the front, then treats the rest as text: "[00:10.00][00:50.00]La" stores
// "La" twice, at 10000 and 50000 ms, both with the same source.
void ReadLine(std::string_view line, ParsedText& parsed) {
  line = Trim(line);
  std::vector<int64_t> stamps;
  size_t pos = 0;
  while (pos < line.size() && line[pos] == '[') {
    size_t close = line.find(']', pos);
    if (close == std::string_view::npos) break;
    std::string_view inside = line.substr(pos + 1, close - pos - 1);
    if (std::optional<int64_t> stamp = ParseStamp(inside)) {
      stamps.push_back(*stamp);
      pos = close + 1;
      continue;
    }
    std::string_view key, value;
    // A tag counts only when it fills the line and no stamp came before; "[ar:Singer] hello" is
    // text.
    if (stamps.empty() && close + 1 == line.size() && IsIdTag(inside, key, value)) {
      if (key == "offset") parsed.offsetMs = ParseOffset(value).value_or(parsed.offsetMs);
      return;
    }
    break;  // "[Verse 1]" and the like are text
  }
  std::string text = Capped(WithoutWordStamps(line.substr(pos)));
  if (stamps.empty()) {
    if (parsed.plain.size() < MaxLyricLines) parsed.plain.push_back(std::move(text));
    return;
  }
  for (int64_t stamp : stamps) {
    // Checked per stamp, since one line can carry many. The limit keeps the first entries in the
    // file's order, before sorting.
    if (parsed.stamped.size() >= MaxLyricLines) return;
    parsed.stamped.push_back({stamp, text, parsed.lineCount});
  }
}

ParsedText ParseText(std::string_view text) {
  ParsedText parsed;
  size_t start = 0;
  // With <=, text ending in a newline gives one more, empty line, and so does empty text;
  // PlainLines trims those.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ReadLine(text.substr(start, end - start), parsed);
    ++parsed.lineCount;
    start = end + 1;
  }
  return parsed;
}

// Sorted by time, offset applied: positive offsets show the lines earlier.
std::vector<StampedLine> SortedLines(ParsedText& parsed) {
  std::vector<StampedLine> lines = std::move(parsed.stamped);
  // An offset of 500 moves a stamp of 10000 to 9500; a time that would fall below zero becomes 0.
  for (StampedLine& line : lines) line.stampMs = std::max<int64_t>(0, line.stampMs - parsed.offsetMs);
  // Stable, because PairSameTime takes the earlier line of the file as the original and the later
  // one as its translation.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StampedLine& a, const StampedLine& b) { return a.stampMs < b.stampMs; });
  return lines;
}

std::vector<LyricLine> TimedLines(ParsedText parsed) {
  std::vector<LyricLine> lines;
  for (StampedLine& line : SortedLines(parsed)) lines.push_back({line.stampMs, std::move(line.text), {}});
  return lines;
}

// A later line of the file at the same time as the one before is its
// translation; one line's own repeated stamps are not.
std::vector<LyricLine> PairSameTime(ParsedText parsed) {
  std::vector<LyricLine> paired;
  size_t beforeSource = 0;
  for (StampedLine& line : SortedLines(parsed)) {
    LyricLine* before = paired.empty() ? nullptr : &paired.back();
    // Both texts must be non-empty, so a stamped blank line stays separate. A third line at the
    // same time finds the translation taken and becomes a line of its own.
    if (before && before->timeMs == line.stampMs && beforeSource != line.source &&
        before->translation.empty() && !before->text.empty() && !line.text.empty()) {
      before->translation = std::move(line.text);
      continue;
    }
    paired.push_back({line.stampMs, std::move(line.text), {}});
    beforeSource = line.source;
  }
  return paired;
}

// Walks both lists once, which works because both are sorted by time. Times must match to the
// millisecond after each text's own offset. A translated line is used at most once, and a
// translation already found in the lyric itself is kept.
void PairTranslation(std::vector<LyricLine>& lines, std::string_view translation) {
  std::vector<LyricLine> translated = TimedLines(ParseText(translation));
  size_t next = 0;
  for (LyricLine& line : lines) {
    while (next < translated.size() && translated[next].timeMs < line.timeMs) ++next;
    if (next < translated.size() && translated[next].timeMs == line.timeMs && line.translation.empty() &&
        !line.text.empty())
      line.translation = translated[next++].text;
  }
}

// Blank lines at both ends go, those between stay; text that is all blank gives no lines.
std::vector<LyricLine> PlainLines(std::vector<std::string> plain) {
  while (!plain.empty() && plain.back().empty()) plain.pop_back();
  size_t first = 0;
  while (first < plain.size() && plain[first].empty()) ++first;
  std::vector<LyricLine> lines;
  for (size_t i = first; i < plain.size(); ++i) lines.push_back({0, std::move(plain[i]), {}});
  return lines;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes the lead byte announces; 9 marks a byte that cannot start a
    // character.
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
    if (extra == 9 || i + extra >= text.size()) return false;
    // Keeps the lead byte's payload bits: five, four or three when one, two or three bytes follow.
    uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr uint32_t Least[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 for zero), surrogates and codes past the Unicode range, which
    // the bit patterns alone would let through.
    if (code < Least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string LrcFileText(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return ToUtf8(std::string(bytes).c_str());
}

LrcLyrics ReadLrc(std::string_view lyric, std::string_view translation) {
  ParsedText parsed = ParseText(lyric);
  LrcLyrics lyrics;
  if (parsed.stamped.empty()) {
    lyrics.lines = PlainLines(std::move(parsed.plain));
    return lyrics;
  }
  lyrics.synced = true;
  lyrics.lines = PairSameTime(std::move(parsed));
  if (!translation.empty()) PairTranslation(lyrics.lines, translation);
  return lyrics;
}

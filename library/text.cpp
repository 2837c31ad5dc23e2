/*
 * Walks UTF-8 text one character at a time to validate, repair, fold, split or trim it. Each
 * public function loops over DecodeOne, which moves the index on by at least one byte even on
 * malformed input, so the loops end and decoding resumes at the very next byte. Only folding
 * re-encodes characters, through Lower and Encode.
 */
#include "library/text.h"

#include <locale.h>
#include <wctype.h>

namespace library {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one character at text[i]; advances i. Returns kInvalid (advancing one
// byte) for a malformed, overlong or surrogate sequence.
char32_t DecodeOne(std::string_view text, size_t& i) {
  unsigned char lead = text[i];
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // The lead byte's high bits give the number of bytes to follow. A stray continuation byte (0x80
  // to 0xBF) or a lead of 0xF8 and above gives 0 and is refused below.
  int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return kInvalid;
  }
  // Keeps the lead's payload bits: 5, 4 or 3 of them for 1, 2 or 3 following bytes. E3 80 80
  // starts as 3, becomes 0xC0, then 0x3000, the ideographic space.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = text[i + k];
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kInvalid;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest value that needs each length, indexed by `extra`. C0 AF would decode to 0x2F, below
  // 0x80, so it is refused as overlong.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += extra + 1;
  return cp;
}

void Encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// glibc's C.UTF-8 carries the full Unicode case tables, whatever locale the
// process runs in.
locale_t Utf8Locale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  return locale;
}

char32_t Lower(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  locale_t locale = Utf8Locale();
  // Without the locale, letters beyond ASCII stay as they are.
  return locale ? char32_t(towlower_l(wint_t(cp), locale)) : cp;
}

bool IsSeparator(char32_t cp) { return cp <= 0x20 || cp == 0x7F || cp == 0x85 || cp == 0xA0 || cp == 0x3000; }

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (DecodeOne(text, i) == kInvalid) return false;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    if (DecodeOne(text, i) == kInvalid)
      out += "\xEF\xBF\xBD";
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

std::string FoldCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t cp = DecodeOne(text, i);
    if (cp == kInvalid)
      out += text[start];
    else
      Encode(Lower(cp), out);
  }
  return out;
}

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t cp = DecodeOne(text, i);
    if (cp != kInvalid && IsSeparator(cp)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word.
      word.clear();
    } else {
      word.append(text.substr(start, i - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// One pass, nothing kept but two offsets: tags and lyrics may be megabytes of words.
std::string Trimmed(std::string_view text) {
  size_t first = std::string_view::npos, end = 0;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t cp = DecodeOne(text, i);
    if (cp != kInvalid && IsSeparator(cp)) continue;
    if (first == std::string_view::npos) first = start;
    // Moves only past characters that are kept, so inner spaces survive: " a b " gives first 1,
    // end 4 and the result "a b".
    end = i;
  }
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, end - first));
}

}  // namespace library

/*
 * Converts ANSI and UTF-16 text to UTF-8. ANSI bytes are first widened to UTF-16, so both routes
 * end in the same loop, which joins surrogate pairs and encodes one code point at a time. Null
 * text gives an empty string, and a negative length means the text ends at its terminator.
 */
#include "platform/gdi/utf.h"

#include <cstring>
#include <vector>
#include "platform/codepage/codepage.h"

namespace gdi {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The lead byte tells the sequence length and each later byte carries six bits: U+20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Utf16ToUtf8(LPCWSTR text, int length) {
  std::string out;
  if (!text) {
    return out;
  }
  if (length < 0) {
    length = 0;
    while (text[length]) ++length;
  }
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half of a pair holds ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner, including a high one at the very end, has no valid UTF-8
      // form.
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string AnsiToUtf8(LPCSTR text, int length) {
  if (!text) {
    return {};
  }
  if (length < 0) {
    length = static_cast<int>(std::strlen(text));
  }
  if (length == 0) {
    return {};
  }
  std::vector<WCHAR> wide(static_cast<size_t>(length) + 1);
  int n = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), static_cast<int>(wide.size()));
  // A failed conversion returns 0 and so yields an empty string.
  return Utf16ToUtf8(wide.data(), n > 0 ? n : 0);
}

}  // namespace gdi

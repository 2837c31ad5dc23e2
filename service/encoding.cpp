/*
 * Converts text between the ANSI code page and UTF-8, and escapes bytes for a URL query. Both
 * conversions go through Recode, which takes UTF-16 as the middle step. UrlEncode does no
 * conversion, so its caller passes bytes that are already in the encoding the server expects.
 */
#include "service/encoding.h"

#include <vector>
#include "platform/win32.h"

namespace {

// Zero-terminated text from one code page to another through UTF-16; a text
// the first conversion cannot take (null) gives "".
std::string Recode(const char* text, UINT from, UINT to) {
  // Length -1 means zero-terminated, and the count includes that zero, so an empty text gives 1
  // and passes the check below.
  int wideLength = MultiByteToWideChar(from, 0, text, -1, nullptr, 0);
  if (wideLength <= 0) return {};
  std::vector<WCHAR> wide(wideLength + 1, 0);
  MultiByteToWideChar(from, 0, text, -1, wide.data(), wideLength);
  int byteLength = WideCharToMultiByte(to, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
  if (byteLength <= 0) return {};
  std::vector<char> bytes(byteLength + 1, 0);
  WideCharToMultiByte(to, 0, wide.data(), -1, bytes.data(), byteLength, nullptr, nullptr);
  return std::string(bytes.data());
}

bool IsUnreserved(unsigned char b) {
  bool alnum = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
  return alnum || b == '-' || b == '_' || b == '.' || b == '~';
}

}  // namespace

std::string ToUtf8(const char* text) { return Recode(text, CP_ACP, CP_UTF8); }

std::string FromUtf8(const char* text) { return Recode(text, CP_UTF8, CP_ACP); }

std::string UrlEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (IsUnreserved(b)) {
      encoded += c;
    } else if (b == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      // The high half of the byte comes first: 0xE4 becomes "%E4". The unsigned copy keeps the
      // shift from giving a negative index.
      encoded += kHex[b >> 4];
      encoded += kHex[b & 0xF];
    }
  }
  return encoded;
}

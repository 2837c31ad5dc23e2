/*
 * Converts text between code pages by way of UTF-16, since the Win32 calls translate only to and
 * from it. Both helpers call the converter twice: first with no buffer to learn the length, then
 * to fill a string of exactly that size.
 */
#include "platform/user/text_convert.h"

#include "platform/codepage/codepage.h"

namespace user {
namespace {

std::u16string Wide(UINT codePage, const std::string& text) {
  if (text.empty()) return {};
  // Passing the size instead of -1 keeps a terminating null out of the count, so length is the
  // text alone.
  int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(length > 0 ? length : 0, u'\0');
  if (length > 0)
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(UINT codePage, const std::u16string& wide) {
  if (wide.empty()) return {};
  int n = static_cast<int>(wide.size());
  int length = WideCharToMultiByte(codePage, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string text(length > 0 ? length : 0, '\0');
  if (length > 0) WideCharToMultiByte(codePage, 0, wide.data(), n, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

std::string AnsiFromWide(LPCWSTR text) { return text ? Narrow(CP_ACP, text) : std::string(); }
std::string Utf8FromAnsi(const std::string& ansi) { return Narrow(CP_UTF8, Wide(CP_ACP, ansi)); }
std::string AnsiFromUtf8(const std::string& utf8) { return Narrow(CP_ACP, Wide(CP_UTF8, utf8)); }

}  // namespace user

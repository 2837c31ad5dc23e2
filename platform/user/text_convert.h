// Text between the ANSI code page (GBK), UTF-16 and UTF-8.
#pragma once
#include <string>

#include "platform/win32_types.h"

namespace user {

std::string AnsiFromWide(LPCWSTR text);
std::string Utf8FromAnsi(const std::string& ansi);
std::string AnsiFromUtf8(const std::string& utf8);

}  // namespace user

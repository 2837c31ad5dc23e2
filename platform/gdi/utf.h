// Text for Pango, which wants UTF-8: from UTF-16 and from the ANSI code page.
#pragma once
#include <string>
#include "platform/win32_types.h"

namespace gdi {

// length -1: up to the terminating zero. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(LPCWSTR text, int length);
std::string AnsiToUtf8(LPCSTR text, int length);

}  // namespace gdi

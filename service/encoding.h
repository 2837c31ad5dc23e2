// Text between the interface's ANSI (GBK) strings and the network's UTF-8,
// and query values in URL form.
#pragma once
#include <string>
#include <string_view>

std::string ToUtf8(const char* text);    // ANSI, zero-terminated; null gives ""
std::string FromUtf8(const char* text);  // UTF-8, zero-terminated; null gives ""
// Percent-encoding of a query value: unreserved bytes stay, a space becomes
// "+", every other byte becomes %XX (upper-case hex), one group per byte.
std::string UrlEncode(std::string_view bytes);

// What the search box hands to a search.
#pragma once
#include <string>

// The keyword buffer holds this many bytes of text.
constexpr size_t MaxKeywordBytes = 255;

// `text` cut to at most MaxKeywordBytes without splitting a double-byte GBK character.
std::string KeywordFromBoxText(const std::string& text);

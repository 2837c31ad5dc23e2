// UTF-8 helpers for search: validation, case folding, word splitting.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace library {

bool IsValidUtf8(std::string_view text);

// The text with every invalid byte replaced by U+FFFD (file names are bytes).
std::string ValidUtf8(std::string_view text);

// Lower-cases every letter that has a lower-case form (Latin, Greek, Cyrillic,
// ...); other characters, Chinese included, keep their bytes. Invalid
// sequences are copied unchanged.
std::string FoldCase(std::string_view text);

// Words separated by white space (the ideographic space included) or control
// characters.
std::vector<std::string> SplitWords(std::string_view text);

// Leading and trailing white space removed.
std::string Trimmed(std::string_view text);

}  // namespace library

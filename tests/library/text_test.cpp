// Trimming tag and lyrics text: every kind of white space at either end, and
// megabytes of words trimmed without a copy of each word.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>

#include "library/text.h"

namespace {

TEST(Trimmed, DropsWhiteSpaceAtEitherEndOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  one  two\t", "one  two"},
      {"\u3000夜曲\u3000", "夜曲"},  // ideographic space
      {"\u00A0a\u0085", "a"},        // no-break space, next line
      {"\x7F\x01"
       "a b\x1F",
       "a b"},                       // control characters
      {" \xFF\xFE ", "\xFF\xFE"},    // invalid bytes are kept, as text
      {"\xE3\x80 a", "\xE3\x80 a"},  // a cut ideographic space is no space
      {"a", "a"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(library::Trimmed(text), trimmed) << text;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Lyrics of eight million words once took a string and a vector slot for each:
// hundreds of megabytes for a 16 MB text.
TEST(Trimmed, ManyWordsTakeNoMoreThanTheirText) {
  std::string text;
  for (int i = 0; i < 8 * 1024 * 1024; ++i) text += "a ";
  const long before = PeakKilobytes();
  std::string trimmed = library::Trimmed(text);
  const long grown = PeakKilobytes() - before;
  EXPECT_EQ(trimmed.size(), text.size() - 1);
  EXPECT_LT(grown, 3 * long(text.size()) / 1024) << "kilobytes more at the peak";
}

}  // namespace

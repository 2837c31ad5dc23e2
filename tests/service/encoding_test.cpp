// ANSI (GBK) and UTF-8 conversions and the query-value encoding.
#include <gtest/gtest.h>

#include "service/encoding.h"

namespace {

// Narrow literals here are GBK; u8 literals stay UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// In the invalid case FF can't begin a GBK character, so it alone turns into U+FFFD, the bytes EF
// BF BD, and the b after it survives. The literals are split because a hex escape would otherwise
// swallow the b as another digit.
TEST(Encoding, ToUtf8) {
  struct Case {
    const char* name;
    const char* ansi;
    std::string utf8;
  } cases[] = {
      {"empty", "", ""},
      {"ascii unchanged", "love song 123", "love song 123"},
      {"GBK D6 DC", "\xD6\xDC", "\xE5\x91\xA8"},
      {"Chinese keyword", "周杰伦 晴天", Utf8(u8"周杰伦 晴天")},
      {"invalid GBK does not stop the text",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf8(c.ansi), c.utf8) << c.name;
}

// Null is accepted and gives an empty string. What GBK can't hold becomes one question mark, as
// does C3, a UTF-8 lead byte with no continuation byte after it.
TEST(Encoding, FromUtf8) {
  struct Case {
    const char* name;
    const char* utf8;
    std::string ansi;
  } cases[] = {
      {"null", nullptr, ""},
      {"empty", "", ""},
      {"ascii unchanged", "Hello World", "Hello World"},
      {"Chinese becomes GBK", reinterpret_cast<const char*>(u8"晴天"), "晴天"},
      {"emoji GBK lacks", reinterpret_cast<const char*>(u8"晴\U0001F600天"), "晴?天"},
      {"invalid UTF-8",
       "a\xC3"
       "b",
       "a?b"},
  };
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.ansi) << c.name;
}

// A space turns into a plus, so a real plus has to become %2B. Other bytes are escaped singly,
// whatever character they belong to.
TEST(Encoding, UrlEncode) {
  struct Case {
    std::string bytes;
    std::string encoded;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"love song", "love+song"},
      {"+%/", "%2B%25%2F"},
      {"&=?#", "%26%3D%3F%23"},
      {"\xE5\x91\xA8", "%E5%91%A8"},
      {"\xAB", "%AB"},
      {std::string("a\0b", 3), "a%00b"},
      {"\x7F\x80\xFF", "%7F%80%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.bytes), c.encoded) << c.encoded;
}

}  // namespace

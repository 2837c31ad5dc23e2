// Code pages: CP_ACP is GBK, conversions never fail on bad input.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace {

// Narrow literals in this file are GBK bytes; u8 literals stay UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Converts the whole zero-terminated text the way the player does: a length
// query, then the conversion into a buffer of exactly that size.
std::u16string ToWide(UINT codePage, const std::string& text) {
  // With -1 as the source length the terminator is counted, so even empty text gives 1 and a
  // result of 0 can only mean failure.
  int length = MultiByteToWideChar(codePage, 0, text.c_str(), -1, nullptr, 0);
  if (length == 0) return u"<failed>";
  std::u16string wide(length, u'\0');
  int written = MultiByteToWideChar(codePage, 0, text.c_str(), -1, wide.data(), length);
  EXPECT_EQ(written, length) << "the length query and the conversion disagree";
  EXPECT_EQ(wide.back(), u'\0') << "the terminator is converted too";
  // The terminator has to go before the comparison: a u16string counts it as a character, so the
  // result would never equal the expected text.
  wide.pop_back();
  return wide;
}

// The reverse of ToWide, with the same two calls. The last two arguments, default character and
// used flag, stay null because this helper also serves CP_UTF8, which fails when given a flag
// pointer.
std::string FromWide(UINT codePage, const std::u16string& wide) {
  int length = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length == 0) return "<failed>";
  std::string bytes(length, '\0');
  int written = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, bytes.data(), length, nullptr, nullptr);
  EXPECT_EQ(written, length) << "the length query and the conversion disagree";
  EXPECT_EQ(bytes.back(), '\0') << "the terminator is converted too";
  bytes.pop_back();
  return bytes;
}

// Both texts are written without their terminator; ToWide converts it and strips it again. Input
// is passed on through c_str() with length -1, so a zero byte inside it would end the text early.
struct ToWideCase {
  const char* name;
  UINT codePage;
  std::string input;
  std::u16string expected;
};

TEST(CodePage, MultiByteToWideChar) {
  // Bad UTF-8 gives one U+FFFD per rejected byte: the cut-off E5 91 becomes two and the encoded
  // surrogate ED A0 80 three. Literals such as "a\xFF" "b" are split because a hex escape runs on
  // through further hex digits and would swallow the b.
  const ToWideCase cases[] = {
      {"ascii through GBK", CP_ACP, "Hello, 123", u"Hello, 123"},
      {"empty text", CP_ACP, "", u""},
      {"GBK Chinese", CP_ACP, "周杰伦", u"周杰伦"},
      {"GBK bytes D6 DC", CP_ACP, "\xD6\xDC", u"\u5468"},
      {"GBK euro sign of CP936", CP_ACP, "\x80", u"\u20AC"},
      {"code page 936 by number", 936, "\xD6\xDC", u"\u5468"},
      {"UTF-8 Chinese", CP_UTF8, Utf8(u8"周杰伦"), u"周杰伦"},
      {"UTF-8 outside the BMP", CP_UTF8, Utf8(u8"a\U0001F600b"), u"a\U0001F600b"},
      {"invalid UTF-8 byte", CP_UTF8,
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"truncated UTF-8 at the end", CP_UTF8, "a\xE5\x91", u"a\uFFFD\uFFFD"},
      {"UTF-8 encoded surrogate", CP_UTF8,
       "\xED\xA0\x80"
       "z",
       u"\uFFFD\uFFFD\uFFFDz"},
      {"invalid GBK byte", CP_ACP,
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"GBK lead byte without trail", CP_ACP, "x\xD6", u"x\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.codePage, c.input), c.expected) << c.name;
  }
}

struct FromWideCase {
  const char* name;
  UINT codePage;
  std::u16string input;
  std::string expected;
};

TEST(CodePage, WideCharToMultiByte) {
  const FromWideCase cases[] = {
      {"ascii to GBK", CP_ACP, u"Hello", "Hello"},
      {"empty text", CP_UTF8, u"", ""},
      {"Chinese to GBK", CP_ACP, u"\u5468", "\xD6\xDC"},
      {"Chinese to UTF-8", CP_UTF8, u"\u5468", "\xE5\x91\xA8"},
      {"emoji GBK lacks becomes one ?", CP_ACP, u"a\U0001F600b", "a?b"},
      {"Thai letters GBK lacks", CP_ACP, u"\u0E01t\u0E01", "?t?"},
      {"pinyin letter GBK has", CP_ACP, u"\u00E9", "\xA8\xA6"},
      {"emoji to UTF-8", CP_UTF8, u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone surrogate to UTF-8", CP_UTF8, std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xEF\xBF\xBD"
       "b"},
      {"lone surrogate to GBK", CP_ACP, std::u16string(u"a") + char16_t(0xDC00) + u"b", "a?b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromWide(c.codePage, c.input), c.expected) << c.name;
  }
}

// Each call here must return 0, the failure value, whether it is a length query or has a buffer to
// write to.
TEST(CodePage, NullAndBadArgumentsGiveZero) {
  WCHAR wide[8];
  char bytes[8];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 0, wide, 8), 0) << "zero source length";
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, wide, 8), 0) << "unknown code page";
  BOOL used = FALSE;
  // Only the flag pointer differs from a valid call; the default character itself is null, so the
  // pointer alone is enough to make UTF-8 fail.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, bytes, 8, nullptr, &used), 0)
      << "UTF-8 has no default character";
}

TEST(CodePage, ExplicitLengthWritesNoTerminator) {
  // The buffers are filled with 'x' beforehand so that a terminator or any other extra write would
  // show.
  WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
  // Three source bytes are D6 DC, one character, and 'a'; the 'b' lies beyond the given length.
  // That makes two units, with no terminator added.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0,
                                "\xD6\xDC"
                                "ab",
                                3, wide, 4),
            2);
  EXPECT_EQ(wide[0], u'\u5468');
  EXPECT_EQ(wide[1], u'a');
  EXPECT_EQ(wide[2], u'x') << "nothing written past the converted units";

  char bytes[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u5468", 1, bytes, 4, nullptr, nullptr), 3);
  EXPECT_EQ(bytes[3], 'x');
}

TEST(CodePage, TooSmallBufferFails) {
  WCHAR wide[2];
  // "abc" needs four units with its terminator, and a buffer of two makes the call return 0
  // instead of a shortened count.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 2), 0);
  char bytes[3];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u5468", -1, bytes, 3, nullptr, nullptr), 0)
      << "three bytes and the terminator need four";
}

TEST(CodePage, DefaultCharacterAndItsFlag) {
  char bytes[8];
  BOOL used = FALSE;
  // The emoji is two UTF-16 units but is replaced once, so the count is 'a', '*' and the
  // terminator: 3.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\U0001F600", -1, bytes, 8, "*", &used), 3);
  EXPECT_STREQ(bytes, "a*");
  EXPECT_TRUE(used);
  // Again 3, this time two GBK bytes and the terminator. The flag is still TRUE from the call
  // before, so the check below also proves that a conversion without replacements sets it back to
  // FALSE.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u5468", -1, bytes, 8, nullptr, &used), 3);
  EXPECT_FALSE(used);
}

TEST(CodePage, StrictFlagRejectsInvalidInput) {
  WCHAR wide[8];
  // Without the flag the FF byte would turn into U+FFFD; with it the whole conversion fails. The
  // valid text below still passes and returns two letters plus the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", -1, wide, 8), 0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "ab", -1, wide, 8), 3);
}

TEST(CodePage, LongTextCrossesInternalBuffers) {
  std::string text;
  std::u16string expected;
  // Each round adds three GBK bytes but two UTF-16 units, 9000 bytes against 6000 units. Work done
  // in blocks of, say, 4096 bytes would split a character, as 4096 = 3 * 1365 + 1 falls between
  // the two bytes of 周.
  for (int i = 0; i < 3000; ++i) {
    text += "周a";
    expected += u"周a";
  }
  EXPECT_EQ(ToWide(CP_ACP, text), expected);
  EXPECT_EQ(FromWide(CP_ACP, expected), text);
}

}  // namespace

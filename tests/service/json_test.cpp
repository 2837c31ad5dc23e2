// The JSON reader every reply and the session go through: nesting up to the
// limit reads, past it is refused, and no depth exhausts the stack.
#include <gtest/gtest.h>

#include <string>

#include "service/json.h"

namespace {

std::string Nested(int depth, char open, const std::string& inner, char close) {
  std::string text;
  for (int k = 0; k < depth; ++k) text += open == '{' ? "{\"a\":" : "[";
  text += inner;
  for (int k = 0; k < depth; ++k) text += close;
  return text;
}

TEST(Json, NestingBeyondTheLimitIsRefused) {
  struct Case {
    const char* what;
    std::string text;
    bool readable;
  } cases[] = {
      {"arrays at the limit", Nested(MaxJsonDepth, '[', "1", ']'), true},
      {"objects at the limit", Nested(MaxJsonDepth, '{', "1", '}'), true},
      {"arrays one past", Nested(MaxJsonDepth + 1, '[', "1", ']'), false},
      {"objects one past", Nested(MaxJsonDepth + 1, '{', "1", '}'), false},
      {"a million arrays", Nested(1000000, '[', "", ']'), false},
      {"a million objects, never closed", std::string(1000000, '[') + "{\"a\":", false},
      {"many siblings",
       "[" + Nested(MaxJsonDepth - 1, '[', "", ']') + "," + Nested(MaxJsonDepth - 1, '[', "", ']') + "]",
       true},
  };
  for (const Case& c : cases) {
    rapidjson::Document document;
    EXPECT_EQ(ParseJson(c.text, document), c.readable) << c.what;
    if (!c.readable) {
      EXPECT_TRUE(document.IsNull()) << c.what;
    }
  }
}

}  // namespace

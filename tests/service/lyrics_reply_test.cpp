// The lyrics reply as the song start reads it.
#include <gtest/gtest.h>

#include "service/endpoints.h"
#include "service/lyrics.h"

namespace {

// Feeds reply texts to ParseLyricsReply and checks the kind together with both texts. A true
// nolyric flag wins over lyrics in the same reply and leaves both texts empty. Blank, mistyped or
// unreadable lyrics come out as None rather than as an error, so a caller can go by the kind
// alone.
TEST(LyricsReply, ReadsEachKind) {
  struct Case {
    const char* reply;
    LyricsKind kind;
    const char* lyric;
    const char* translation;
  };
  const Case cases[] = {
      {R"({"lrc":{"lyric":"[00:01.00]a"},"tlyric":{"lyric":"[00:01.00]b"},"code":200})", LyricsKind::Text,
       "[00:01.00]a", "[00:01.00]b"},
      {R"({"lrc":{"lyric":"plain"},"code":200})", LyricsKind::Text, "plain", ""},
      {R"({"nolyric":true,"lrc":{"lyric":"[00:01.00]a"},"code":200})", LyricsKind::Instrumental, "", ""},
      {R"({"uncollected":true,"code":200})", LyricsKind::None, "", ""},
      {R"({"lrc":{"lyric":" \n "},"code":200})", LyricsKind::None, "", ""},
      {R"({"lrc":{"lyric":7},"nolyric":"yes"})", LyricsKind::None, "", ""},
      {"{\"lrc\":{\"lyric\":\"\xff\"}}", LyricsKind::None, "", ""},  // not UTF-8
      {"not json", LyricsKind::None, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    LyricsReply reply = ParseLyricsReply(c.reply);
    EXPECT_EQ(reply.kind, c.kind);
    EXPECT_EQ(reply.lyric, c.lyric);
    EXPECT_EQ(reply.translation, c.translation);
  }
}

TEST(LyricsReply, LongLyricsAreCut) {
  // The lyric is plain ASCII, one byte per character, which is why size() can be compared with a
  // limit counted in characters.
  LyricsReply reply =
      ParseLyricsReply(R"({"lrc":{"lyric":")" + std::string(MaxLyricsCharacters + 100, 'a') + R"("}})");
  EXPECT_EQ(reply.lyric.size(), MaxLyricsCharacters);
}

}  // namespace

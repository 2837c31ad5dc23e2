/*
 * Turns the service's JSON lyrics reply into a LyricsReply. The instrumental mark is tested first
 * and wins over any text; after that the translation is read only when the lyric itself is not
 * blank.
 */
#include "service/lyrics.h"

#include "service/endpoints.h"
#include "service/json.h"

namespace {

std::string LyricOf(const JsonValue* reply, const char* member) {
  return JsonText(JsonMember(JsonMember(reply, member), lyric_reply::lyric), MaxLyricsCharacters);
}

bool IsTrue(const JsonValue* value) { return value && value->IsBool() && value->GetBool(); }

bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

LyricsReply ParseLyricsReply(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  LyricsReply reply;
  if (IsTrue(JsonMember(&document, lyric_reply::nolyric))) {
    reply.kind = LyricsKind::Instrumental;
    return reply;
  }
  reply.lyric = LyricOf(&document, lyric_reply::lrc);
  // Spaces and line breaks alone count as no lyric, so kind stays None and lyric is emptied.
  if (IsBlankText(reply.lyric)) {
    reply.lyric.clear();
    return reply;
  }
  reply.kind = LyricsKind::Text;
  reply.translation = LyricOf(&document, lyric_reply::tlyric);
  return reply;
}

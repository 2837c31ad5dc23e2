#include "service/song_detail.h"

#include "service/endpoints.h"
#include "service/json.h"

namespace {

std::string StringOf(const JsonValue* value) {
  const char* text = JsonString(value);
  return text == nullptr ? std::string() : std::string(text, value->GetStringLength());
}

}  // namespace

SongDetail ParseSongDetail(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  const JsonValue* song = JsonFirstElement(JsonMember(&document, detail_reply::songs));
  SongDetail detail;
  detail.title = JsonText(JsonMember(song, detail_reply::name), MaxSongTextCharacters);
  detail.coverUrl = StringOf(JsonMember(JsonMember(song, detail_reply::al), detail_reply::picUrl));
  detail.artist =
      JsonText(JsonMember(JsonFirstElement(JsonMember(song, detail_reply::ar)), detail_reply::name),
               MaxSongTextCharacters);
  return detail;
}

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
  detail.title = StringOf(JsonMember(song, detail_reply::name));
  detail.coverUrl = StringOf(JsonMember(JsonMember(song, detail_reply::al), detail_reply::picUrl));
  detail.artist = StringOf(JsonMember(JsonFirstElement(JsonMember(song, detail_reply::ar)), detail_reply::name));
  return detail;
}

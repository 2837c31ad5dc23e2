#include "service/song_detail.h"

#include "service/endpoints.h"
#include "service/http.h"
#include "service/json.h"
#include "service/local_song.h"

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
  const JsonValue* localPath = JsonMember(song, detail_reply::localPath);
  if (const char* path = JsonString(localPath))
    detail.localPath = LocalPathFromReply(path, localPath->GetStringLength());
  return detail;
}

bool DetailSaysGone(const HttpReply& reply) {
  rapidjson::Document document;
  if (reply.error != 0 || !ParseJson(reply.text, document) || !document.IsObject()) return false;
  const int64_t code = JsonInteger(JsonMember(&document, "code"));
  if (code != 0 && code != 200 && code != 404) return false;
  return JsonFirstElement(JsonArray(JsonMember(&document, "songs"))) == nullptr;
}

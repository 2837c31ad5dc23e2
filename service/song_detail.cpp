/*
 * Reads a song detail reply for two separate questions: ParseSongDetail takes the first song's
 * texts, path and gains, and DetailSaysGone decides whether the answer shows that the song no
 * longer exists. Each parses the text anew and they share no state.
 */
#include "service/song_detail.h"

#include "service/endpoints.h"
#include "service/http.h"
#include "service/json.h"
#include "service/local_song.h"

namespace {

std::string StringOf(const JsonValue* value) {
  const char* text = JsonString(value);
  // The length comes from the JSON value, so a text with a NUL character inside is not cut short.
  return text == nullptr ? std::string() : std::string(text, value->GetStringLength());
}

// A gain or peak a player can use: a finite number within reason.
std::optional<double> GainOf(const JsonValue* song, const char* key, double low, double high) {
  const JsonValue* value = JsonMember(song, key);
  if (!value || !value->IsNumber()) return std::nullopt;
  const double number = value->GetDouble();
  // Negated so that NaN, which fails both comparisons, is refused too. With -60 to 60, -7.5 passes
  // and 75 gives nothing.
  if (!(number >= low && number <= high)) return std::nullopt;
  return number;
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
  detail.gains.trackGain = GainOf(song, "trackGain", -60, 60);
  detail.gains.albumGain = GainOf(song, "albumGain", -60, 60);
  // A peak of 0 or less would ask for an endless gain.
  detail.gains.trackPeak = GainOf(song, "trackPeak", 1e-6, 100);
  detail.gains.albumPeak = GainOf(song, "albumPeak", 1e-6, 100);
  return detail;
}

bool DetailSaysGone(const HttpReply& reply) {
  rapidjson::Document document;
  // A failed or unreadable reply is no evidence about the song, so it must not count as gone.
  if (reply.error != 0 || !ParseJson(reply.text, document) || !document.IsObject()) return false;
  const int64_t code = JsonInteger(JsonMember(&document, "code"));
  if (code != 0 && code != 200 && code != 404) return false;
  // Code 200 with an empty "songs" list has no first element and gives true; one entry is enough
  // for false.
  return JsonFirstElement(JsonArray(JsonMember(&document, "songs"))) == nullptr;
}

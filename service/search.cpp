#include "service/search.h"

#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/json.h"

std::map<int32_t, ResultRow> SearchResults;
int32_t ResultCount = 0;
std::string SearchKeyword;

namespace {

// The song list of a reply: root."result"."songs", or null for any other shape.
const JsonValue* SongList(const rapidjson::Document& document) {
  const JsonValue* result = JsonObject(JsonMember(&document, search_reply::result));
  return JsonArray(JsonMember(result, search_reply::songs));
}

std::string SongText(const JsonValue* value) {
  return FromUtf8(JsonText(value, MaxSongTextCharacters).c_str());
}

std::string FirstArtistName(const JsonValue* song) {
  const JsonValue* first = JsonObject(JsonFirstElement(JsonArray(JsonMember(song, search_reply::artists))));
  return SongText(JsonMember(first, search_reply::name));
}

// A song that is not an object still makes a row, with empty texts and zeros.
void FillRow(ResultRow& row, int32_t position, const JsonValue& song) {
  row.number = position + 1;
  row.title = SongText(JsonMember(&song, search_reply::name));
  row.songId = JsonInteger(JsonMember(&song, search_reply::id));
  row.artist = FirstArtistName(&song);
  const JsonValue* album = JsonObject(JsonMember(&song, search_reply::album));
  row.album = SongText(JsonMember(album, search_reply::name));
  row.durationText = FormatClock(JsonInteger(JsonMember(&song, search_reply::duration)));
}

}  // namespace

std::string TwoDigits(int64_t value) {
  std::string text = value < 10 ? "0" : "";
  text += std::to_string(value);
  return text;
}

std::string SearchPath(const char* keyword) { return SearchPathPrefix + UrlEncode(ToUtf8(keyword)); }

int32_t FillResults(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  const JsonValue* songs = SongList(document);
  int32_t count = 0;
  if (songs) {
    for (const JsonValue& song : songs->GetArray()) {
      if (count == MaxResultRows) break;  // the page holds no more: the rest is ignored
      FillRow(SearchResults[count], count, song);
      ++count;
    }
  }
  ResultCount = count;
  return count;
}

int32_t FetchResults(const std::string& keyword) {
  SearchKeyword = keyword;
  HttpReply reply = ApiGet(SearchPath(keyword.c_str()));
  return FillResults(reply.text);
}

std::string FormatClock(int64_t milliseconds) {
  int64_t seconds = milliseconds / 1000;
  int64_t minutes = seconds >= 60 ? seconds / 60 : 0;
  int64_t rest = seconds >= 60 ? seconds % 60 : seconds;
  return TwoDigits(minutes) + ":" + TwoDigits(rest);
}

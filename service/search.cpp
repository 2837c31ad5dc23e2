/*
 * Turns the service's JSON replies into Songs and into the rows of the results page. ReadSong does
 * the common work for the FM, search and path readers and for FillRow. FillResults writes the
 * shared SearchResults and ResultCount, and FetchResults sets the keyword, asks the service and
 * fills the rows in one blocking call.
 */
#include "service/search.h"

#include "service/encoding.h"
#include "service/endpoints.h"
#include "service/http.h"
#include "service/json.h"
#include "service/local_song.h"
#include "service/settings.h"

std::map<int32_t, ResultRow> SearchResults;
// Rows 0 to ResultCount - 1 are current. A shorter search leaves older rows behind in the map, so
// readers must stop at this count.
int32_t ResultCount = 0;
std::string SearchKeyword;

namespace {

// The song list of a reply: root."result"."songs", or null for any other shape.
const JsonValue* SongList(const rapidjson::Document& document) {
  const JsonValue* result = JsonObject(JsonMember(&document, search_reply::result));
  return JsonArray(JsonMember(result, search_reply::songs));
}

// A reply naming more artists than this keeps the first ones.
constexpr size_t MaxArtistsKept = 16;

std::string Utf8Text(const JsonValue* value) { return JsonText(value, MaxSongTextCharacters); }

std::vector<std::string> ArtistNames(const JsonValue* song) {
  std::vector<std::string> names;
  const JsonValue* artists = JsonArray(JsonMember(song, search_reply::artists));
  if (!artists) return names;
  for (const JsonValue& artist : artists->GetArray()) {
    if (names.size() == MaxArtistsKept) break;
    names.push_back(Utf8Text(JsonMember(JsonObject(&artist), search_reply::name)));
  }
  return names;
}

Song ReadSong(const JsonValue& song) {
  Song read;
  read.id = JsonInteger(JsonMember(&song, search_reply::id));
  // Taken while parsing, so the song carries the host setting in force when its reply was read.
  read.service = ApiHostSetting();
  read.title = Utf8Text(JsonMember(&song, search_reply::name));
  read.artists = ArtistNames(&song);
  read.album = Utf8Text(JsonMember(JsonObject(JsonMember(&song, search_reply::album)), search_reply::name));
  read.durationMs = JsonInteger(JsonMember(&song, search_reply::duration));
  // A file path means something here only when the service runs on this machine, so it is taken
  // from a loopback host alone. The string test comes first because GetStringLength needs a string
  // value.
  const JsonValue* localPath = JsonMember(&song, search_reply::localPath);
  if (const char* path = JsonString(localPath); path && IsLoopbackApiHost(ApiBase))
    read.localPath = LocalPathFromReply(path, localPath->GetStringLength());
  return read;
}

// A song that is not an object still makes a row, with empty texts and zeros.
void FillRow(ResultRow& row, int32_t position, const JsonValue& song) {
  row.number = position + 1;
  row.song = ReadSong(song);
  // row.song keeps the UTF-8 texts and all the artists kept; the row's own texts are converted by
  // FromUtf8 and name the first artist only.
  row.title = FromUtf8(row.song.title.c_str());
  row.songId = row.song.id;
  row.artist = FromUtf8(FirstArtist(row.song).c_str());
  row.album = FromUtf8(row.song.album.c_str());
  row.durationText = FormatClock(row.song.durationMs);
}

}  // namespace

std::string TwoDigits(int64_t value) {
  std::string text = value < 10 ? "0" : "";
  text += std::to_string(value);
  return text;
}

std::vector<Song> ReadFmSongs(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  std::vector<Song> songs;
  const JsonValue* data = JsonArray(JsonMember(&document, fm_reply::data));
  if (!data) return songs;
  for (const JsonValue& song : data->GetArray()) {
    if (songs.size() == size_t(MaxResultRows)) break;
    // Unlike in FillResults, elements that are not objects are skipped and do not count towards
    // the limit.
    if (JsonObject(&song)) songs.push_back(ReadSong(song));
  }
  return songs;
}

std::vector<Song> ReadSearchSongs(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  std::vector<Song> songs;
  if (const JsonValue* list = SongList(document)) {
    for (const JsonValue& song : list->GetArray()) {
      if (JsonObject(&song)) songs.push_back(ReadSong(song));
    }
  }
  return songs;
}

Song ReadPathSong(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  const JsonValue* song = JsonObject(JsonMember(&document, by_path_reply::song));
  return song ? ReadSong(*song) : Song();
}

std::string ReadDetailPath(const std::string& replyText) {
  rapidjson::Document document;
  ParseJson(replyText, document);
  const JsonValue* song = JsonObject(JsonFirstElement(JsonArray(JsonMember(&document, detail_reply::songs))));
  const JsonValue* path = JsonMember(song, detail_reply::path);
  const char* text = JsonString(path);
  // path is used only once text is known to be non-null, which means that the member exists and is
  // a string.
  return text && IsLoopbackApiHost(ApiBase) ? LocalPathFromReply(text, path->GetStringLength()) : "";
}

// Converted to UTF-8 before encoding, so the percent codes stand for UTF-8 bytes.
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
  // Set even when there is no song list, so such a reply empties the results.
  ResultCount = count;
  return count;
}

int32_t FetchResults(const std::string& keyword) {
  // Stored before the request, so it is the new keyword even when the request fails.
  SearchKeyword = keyword;
  HttpReply reply = ApiGet(SearchPath(keyword.c_str()));
  return FillResults(reply.text);
}

// Drops fractions of a second and has no hours: 213999 gives 213 seconds and 03:33, and 3725000
// gives 62:05.
std::string FormatClock(int64_t milliseconds) {
  int64_t seconds = milliseconds / 1000;
  int64_t minutes = seconds >= 60 ? seconds / 60 : 0;
  int64_t rest = seconds >= 60 ? seconds % 60 : seconds;
  return TwoDigits(minutes) + ":" + TwoDigits(rest);
}

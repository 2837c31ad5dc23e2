/*
 * Writes listens as JSON, sends them over HTTP and sorts the answers into outcomes.
 * TrackMetadataJson makes the text of one song; ListensBody and PlayingNowBody wrap that text
 * unparsed, so it must still be the object it was made as. SubmitListens and
 * ValidateListenBrainzToken each send one request and hand the answer's plain values to
 * ReadSubmitAnswer and ReadTokenAnswer, which do no network work of their own.
 */
#include "service/listenbrainz.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>

#include "service/http.h"
#include "service/json.h"

#ifndef SONABRI_VERSION
#define SONABRI_VERSION "0"
#endif

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The server refuses a listen above its size; a very long text is cut (between characters) rather
// than the listen lost.
constexpr size_t MaxTextBytes = 1024;

std::string Cut(const std::string& text) {
  if (text.size() <= MaxTextBytes) return text;
  // text[end] is the first byte left out; while it is a continuation byte the cut would split a
  // character, so it moves back. A three-byte character starting at 1023 puts the cut at 1023.
  size_t end = MaxTextBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void Key(JsonWriter& writer, const char* key) { writer.Key(key); }

void Text(JsonWriter& writer, const char* key, const std::string& value) {
  writer.Key(key);
  const std::string cut = Cut(value);
  // The explicit length keeps a zero byte inside the text from ending it early.
  writer.String(cut.data(), static_cast<rapidjson::SizeType>(cut.size()));
}

// An empty root means the default server. Trailing slashes go because the callers append a path
// that begins with one.
std::string Root(const std::string& root) {
  std::string trimmed = root.empty() ? ListenBrainzDefaultUrl : root;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

// Empty when the body is not JSON or has no string under "error"; ReadSubmitAnswer then falls back
// to the status.
std::string ErrorText(const std::string& body) {
  rapidjson::Document document;
  if (!ParseJson(body, document)) return "";
  return JsonText(JsonMember(&document, "error"), 200);
}

}  // namespace

std::string TrackMetadataJson(const ListenTrack& track) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  Text(writer, "artist_name", track.artist);
  Text(writer, "track_name", track.title);
  if (!track.album.empty()) Text(writer, "release_name", track.album);
  Key(writer, "additional_info");
  writer.StartObject();
  if (track.durationMs > 0) {
    Key(writer, "duration_ms");
    writer.Int64(track.durationMs);
  }
  Text(writer, "media_player", "Sonabri");
  Text(writer, "media_player_version", SONABRI_VERSION);
  Text(writer, "submission_client", "Sonabri");
  Text(writer, "submission_client_version", SONABRI_VERSION);
  if (!track.musicService.empty()) Text(writer, "music_service", track.musicService);
  if (!track.source.empty()) Text(writer, "music_service_name", track.source);
  writer.EndObject();
  writer.EndObject();
  return buffer.GetString();
}

std::string ListensBody(const char* listenType, const std::vector<StoredListenText>& listens) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  Key(writer, "listen_type");
  writer.String(listenType);
  Key(writer, "payload");
  writer.StartArray();
  for (const StoredListenText& listen : listens) {
    writer.StartObject();
    Key(writer, "listened_at");
    writer.Int64(listen.listenedAt);
    Key(writer, "track_metadata");
    // RawValue copies the bytes without checking them, so anything but a complete JSON object here
    // spoils the whole request.
    writer.RawValue(listen.trackMetadata.data(), listen.trackMetadata.size(), rapidjson::kObjectType);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return buffer.GetString();
}

std::string PlayingNowBody(const std::string& trackMetadata) {
  rapidjson::StringBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  Key(writer, "listen_type");
  writer.String("playing_now");
  Key(writer, "payload");
  writer.StartArray();
  writer.StartObject();
  Key(writer, "track_metadata");
  writer.RawValue(trackMetadata.data(), trackMetadata.size(), rapidjson::kObjectType);
  writer.EndObject();
  writer.EndArray();
  writer.EndObject();
  return buffer.GetString();
}

// The sizeof of the sample covers the braces, keys, an eleven-digit time, the separating comma and
// the literal's final zero: 47 bytes, so 300 bytes of metadata count as 347. A ten-digit time
// makes the result slightly too large.
size_t ListenBytes(const StoredListenText& listen) {
  return listen.trackMetadata.size() + sizeof("{\"listened_at\":12345678901,\"track_metadata\":},");
}

SubmitResult ReadSubmitAnswer(int32_t error, long status, const std::string& text,
                              const std::string& resetIn) {
  SubmitResult result;
  result.status = status;
  if (error != 0) {
    result.outcome = SubmitOutcome::Offline;
    return result;
  }
  result.error = ErrorText(text);
  if (status == 200) {
    result.outcome = SubmitOutcome::Accepted;
  } else if (status == 400) {
    result.outcome = SubmitOutcome::Rejected;
  } else if (status == 401) {
    result.outcome = SubmitOutcome::BadToken;
  } else if (status == 429) {
    result.outcome = SubmitOutcome::RateLimited;
  } else if (status >= 500) {
    result.outcome = SubmitOutcome::ServerError;
  }
  // Read whatever the outcome is. Without digits strtoll leaves end at the start, and then, as
  // with zero or a negative number, resetInSeconds stays 0.
  if (!resetIn.empty()) {
    char* end = nullptr;
    const long long seconds = std::strtoll(resetIn.c_str(), &end, 10);
    if (end != resetIn.c_str() && seconds > 0) result.resetInSeconds = seconds;
  }
  // Runs last because it needs the final outcome: a 404 without an error text stays Other and
  // gives "HTTP 404".
  if (result.error.empty() && result.outcome != SubmitOutcome::Accepted)
    result.error = "HTTP " + std::to_string(status);
  return result;
}

SubmitResult SubmitListens(const std::string& root, const std::string& token, const std::string& body) {
  HttpCall call;
  call.method = "POST";
  call.url = Root(root) + "/1/submit-listens";
  call.headers = {"Authorization: Token " + token, "Content-Type: application/json"};
  call.body = body;
  call.wantedHeaders = {"x-ratelimit-reset-in"};
  const HttpAnswer answer = HttpSend(call);
  std::string resetIn;
  // Only one header was asked for, so its name is not compared; the last value wins.
  for (const auto& [name, value] : answer.headers) resetIn = value;
  return ReadSubmitAnswer(answer.error, answer.status, answer.text, resetIn);
}

TokenCheck ReadTokenAnswer(int32_t error, long status, const std::string& text) {
  TokenCheck check;
  if (error != 0) return check;
  // Set for any HTTP status: reached tells that the server answered, not that it accepted the
  // token.
  check.reached = true;
  rapidjson::Document document;
  if (!ParseJson(text, document)) {
    check.message = "HTTP " + std::to_string(status);
    return check;
  }
  const JsonValue* valid = JsonMember(&document, "valid");
  // A 200 alone is not enough; the reply must also carry "valid" as the boolean true.
  check.valid = status == 200 && valid && valid->IsBool() && valid->GetBool();
  check.userName = JsonText(JsonMember(&document, "user_name"), 200);
  check.message = JsonText(JsonMember(&document, "message"), 200);
  if (check.message.empty()) check.message = ErrorText(text);
  return check;
}

TokenCheck ValidateListenBrainzToken(const std::string& root, const std::string& token) {
  HttpCall call;
  call.url = Root(root) + "/1/validate-token";
  call.headers = {"Authorization: Token " + token};
  const HttpAnswer answer = HttpSend(call);
  return ReadTokenAnswer(answer.error, answer.status, answer.text);
}

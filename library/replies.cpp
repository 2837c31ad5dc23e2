/*
 * Writes each reply in one pass through a RapidJSON writer into a string buffer, then copies the
 * text out. The small Write helpers append to the writer they are handed, so a reply's layout is
 * the order of the calls. Inside an object every Key must be followed by exactly one value, and
 * each Start needs its End, or the output is not JSON. Search, single-song and FM replies share
 * WriteSearchSong, so a field added there appears in all three.
 */
#include "library/replies.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "library/text.h"

namespace library {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Passing the length keeps text with a zero byte whole; the writer escapes that byte, so the
// finished reply holds no raw zero to cut GetString short.
void WriteString(JsonWriter& json, const std::string& text) {
  json.String(text.data(), rapidjson::SizeType(text.size()));
}

// Writes a whole object, so it can stand after a Key or as an array element.
void WriteNamed(JsonWriter& json, uint64_t id, const std::string& name) {
  json.StartObject();
  json.Key("id");
  json.Uint64(id);
  json.Key("name");
  WriteString(json, name);
  json.EndObject();
}

// The id is computed from the artist's name and not from the song, so songs sharing an artist give
// the same id. No artists gives an empty array.
void WriteArtists(JsonWriter& json, const Song& song) {
  json.StartArray();
  for (const std::string& artist : song.artists) WriteNamed(json, NameId("artist", artist), artist);
  json.EndArray();
}

// A path that is not UTF-8 cannot go into the reply whole: the song is then
// not named as a file, and a player downloads it as any other.
void WriteLocalPath(JsonWriter& json, const Song& song, FilePaths paths, const char* key = "localPath") {
  const std::string& path = song.path.native();
  // Leaves before the key is written, so the surrounding object stays valid without the field. A
  // relative path is left out as well.
  if (paths != FilePaths::kShown || path.empty() || path.front() != '/' || !IsValidUtf8(path)) return;
  json.Key(key);
  WriteString(json, path);
}

void WriteSearchSong(JsonWriter& json, const Song& song, FilePaths paths) {
  json.StartObject();
  json.Key("id");
  json.Uint64(song.id);
  json.Key("name");
  WriteString(json, song.title);
  json.Key("artists");
  WriteArtists(json, song);
  json.Key("album");
  WriteNamed(json, NameId("album", song.album), song.album);
  json.Key("duration");
  json.Int64(song.durationMs);
  WriteLocalPath(json, song, paths);
  json.EndObject();
}

// Gains in dB, peaks linear; an unknown one is left out.
void WriteGains(JsonWriter& json, const SongGains& gains) {
  // Points at the optionals instead of copying them, so `gains` must outlive the loop.
  const std::pair<const char*, const std::optional<double>*> fields[] = {
      {"trackGain", &gains.trackGain},
      {"trackPeak", &gains.trackPeak},
      {"albumGain", &gains.albumGain},
      {"albumPeak", &gains.albumPeak},
  };
  for (const auto& [key, value] : fields) {
    // Tests whether a value is present, not whether it is zero: a gain of 0.0 dB is still written.
    if (!*value) continue;
    json.Key(key);
    json.Double(**value);
  }
}

// Carries much the same data as WriteSearchSong under the shorter keys "ar", "al" and "dt", plus
// the cover address and gains. A change to one layout does not reach the other.
void WriteDetailSong(JsonWriter& json, const Song& song, const std::string& linkBase, FilePaths paths) {
  json.StartObject();
  json.Key("id");
  json.Uint64(song.id);
  json.Key("name");
  WriteString(json, song.title);
  json.Key("ar");
  WriteArtists(json, song);
  json.Key("al");
  json.StartObject();
  json.Key("id");
  json.Uint64(NameId("album", song.album));
  json.Key("name");
  WriteString(json, song.album);
  json.Key("picUrl");
  WriteString(json, linkBase + CoverPath(song));
  json.EndObject();
  json.Key("dt");
  json.Int64(song.durationMs);
  WriteGains(json, song.gains);
  WriteLocalPath(json, song, paths);
  // Follows the same conditions as "localPath", so both keys are there or neither is.
  WriteLocalPath(json, song, paths, "path");
  json.EndObject();
}

}  // namespace

// Gives the "ID.EXT" form that ParseCoverName takes apart, such as "/cover/42.jpg".
std::string CoverPath(const Song& song) {
  return "/cover/" + std::to_string(song.id) + "." + (song.coverExt.empty() ? "png" : song.coverExt);
}

std::string SearchReply(const SearchResult& result, FilePaths paths) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  json.Key("result");
  json.StartObject();
  json.Key("songs");
  json.StartArray();
  for (const Song& song : result.songs) WriteSearchSong(json, song, paths);
  json.EndArray();
  json.Key("songCount");
  // Comes from matchCount, not the array's length, so it can exceed the number of songs sent.
  json.Uint64(result.matchCount);
  json.EndObject();
  json.Key("code");
  json.Int(200);
  json.EndObject();
  return buffer.GetString();
}

std::string SongReply(const Song& song, FilePaths paths) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  json.Key("song");
  WriteSearchSong(json, song, paths);
  json.Key("code");
  json.Int(200);
  json.EndObject();
  return buffer.GetString();
}

// An empty list still gives a complete reply, with "data" as an empty array.
std::string FmReply(const std::vector<Song>& songs, FilePaths paths) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  json.Key("data");
  json.StartArray();
  for (const Song& song : songs) WriteSearchSong(json, song, paths);
  json.EndArray();
  json.Key("code");
  json.Int(200);
  json.EndObject();
  return buffer.GetString();
}

std::string DetailReply(const std::vector<Song>& songs, const std::string& linkBase, FilePaths paths) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  json.Key("songs");
  json.StartArray();
  for (const Song& song : songs) WriteDetailSong(json, song, linkBase, paths);
  json.EndArray();
  json.Key("code");
  json.Int(200);
  json.EndObject();
  return buffer.GetString();
}

std::string LyricReply(const std::string& lyric, const std::string& translation) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  // Without a lyric the translation is dropped, even if there is one.
  if (lyric.empty()) {
    json.Key("uncollected");
    json.Bool(true);
  } else {
    // With a lyric both objects are written; a missing translation becomes "tlyric" with an empty
    // string.
    for (auto [key, text] : {std::pair{"lrc", &lyric}, std::pair{"tlyric", &translation}}) {
      json.Key(key);
      json.StartObject();
      json.Key("lyric");
      WriteString(json, *text);
      json.EndObject();
    }
  }
  json.Key("code");
  json.Int(200);
  json.EndObject();
  return buffer.GetString();
}

// Puts the status into the body only; the HTTP status has to be set separately, as FailJson does
// for media answers.
std::string ErrorReply(int status, const std::string& message) {
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  json.Key("code");
  json.Int(status);
  json.Key("msg");
  WriteString(json, message);
  json.EndObject();
  return buffer.GetString();
}

}  // namespace library

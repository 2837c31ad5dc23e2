// Every request the player makes of the music service, and the reply members
// it reads, in one place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Song search: ApiGet(SearchPathPrefix + UrlEncode(ToUtf8(keyword))).
// Reply: {"result": {"songs": [{"id", "name", "artists": [{"name"}], "album": {"name"}, "duration"}]}}
constexpr char SearchPathPrefix[] = "/search?limit=12&keywords=";
namespace search_reply {
constexpr char result[] = "result";
constexpr char songs[] = "songs";
constexpr char id[] = "id";
constexpr char name[] = "name";
constexpr char artists[] = "artists";
constexpr char album[] = "album";
constexpr char duration[] = "duration";  // milliseconds
// The song's file, from a service on this machine answering over loopback
// (sonabri-library); detail songs carry it too.
constexpr char localPath[] = "localPath";
}  // namespace search_reply

// Personal FM: ApiGet(PersonalFmPath). Reply: {"data": [songs in the search reply's shape]}
constexpr char PersonalFmPath[] = "/personal_fm";
namespace fm_reply {
constexpr char data[] = "data";
}  // namespace fm_reply

// Song detail: ApiGet(SongDetailPath(id)).
// Reply: {"songs": [{"name", "al": {"picUrl"}, "ar": [{"name"}]}]}
constexpr char SongDetailPathPrefix[] = "/song/detail?ids=";
std::string SongDetailPath(int64_t songId);
namespace detail_reply {
constexpr char songs[] = "songs";
constexpr char name[] = "name";
constexpr char al[] = "al";
constexpr char picUrl[] = "picUrl";  // absolute URL of the cover: HttpGet it exactly as received
constexpr char ar[] = "ar";
constexpr char localPath[] = "localPath";
constexpr char path[] = "path";  // the same file, named for exports
}  // namespace detail_reply

// Lyrics: ApiGet(LyricPath(id)).
// Reply: {"lrc": {"lyric"}, "tlyric": {"lyric"}, "nolyric": true, "uncollected": true, "code": 200},
// any member possibly missing.
constexpr char LyricPathPrefix[] = "/lyric?id=";
std::string LyricPath(int64_t songId);
namespace lyric_reply {
constexpr char lrc[] = "lrc";
constexpr char tlyric[] = "tlyric";
constexpr char lyric[] = "lyric";
constexpr char nolyric[] = "nolyric";  // instrumental music
constexpr char uncollected[] = "uncollected";
}  // namespace lyric_reply
// Lyrics texts are cut to this many characters on arrival.
constexpr size_t MaxLyricsCharacters = 200000;

// Song texts (title, artist, album) are cut to this many characters on
// arrival: no column or panel shows as many, and an ellipsis ends them anyway.
constexpr size_t MaxSongTextCharacters = 256;

// Song stream, opened by the sound device: MediaBaseSetting() + SongStreamPath + id + ".mp3".
constexpr char SongStreamPath[] = "/song/media/outer/url?id=";
std::string SongStreamUrl(int64_t songId);

// A song by its file: ApiGet(SongByPathPrefix + UrlEncode(path)), a service on this machine only.
// Reply: {"song": a song in the search reply's shape}, or 404.
constexpr char SongByPathPrefix[] = "/song/by_path?path=";
namespace by_path_reply {
constexpr char song[] = "song";
}  // namespace by_path_reply

// The JSON bodies of the service's answers.
#pragma once
#include <string>
#include <vector>

#include "library/catalog.h"
#include "library/search.h"

namespace library {

// Whether the replies name each song's file: a player on this machine can
// then tell a song it already has from one to download.
enum class FilePaths { kHidden, kShown };

// {"result":{"songs":[{"id","name","artists":[{"id","name"}],"album":{"id","name"},"duration"}],
//  "songCount":n},"code":200}; songCount counts every match, songs holds the first of them.
// With kShown each song also has "localPath", its file's absolute path, when that is UTF-8.
std::string SearchReply(const SearchResult& result, FilePaths paths = FilePaths::kHidden);

// {"data": [songs as the search reply gives them], "code": 200}
std::string FmReply(const std::vector<Song>& songs, FilePaths paths = FilePaths::kHidden);

// {"songs":[{"id","name","ar":[{"id","name"}],"al":{"id","name","picUrl"},"dt"}],"code":200};
// cover addresses start with `linkBase` ("http://host:port"); "localPath" as in SearchReply, and the
// same as "path".
std::string DetailReply(const std::vector<Song>& songs, const std::string& linkBase,
                        FilePaths paths = FilePaths::kHidden);

// {"song": a song as the search reply gives it, "code": 200}
std::string SongReply(const Song& song, FilePaths paths = FilePaths::kHidden);

// {"lrc":{"lyric"},"tlyric":{"lyric"},"code":200}, or {"uncollected":true,"code":200} without lyrics.
std::string LyricReply(const std::string& lyric, const std::string& translation);

// {"code":status,"msg":message}
std::string ErrorReply(int status, const std::string& message);

// Where a song's cover is served: its own picture's type, or our PNG.
std::string CoverPath(const Song& song);

}  // namespace library

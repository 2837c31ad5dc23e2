// The JSON bodies of the service's answers.
#pragma once
#include <string>
#include <vector>

#include "library/catalog.h"
#include "library/search.h"

namespace library {

// {"result":{"songs":[{"id","name","artists":[{"id","name"}],"album":{"id","name"},"duration"}],
//  "songCount":n},"code":200}; songCount counts every match, songs holds the first of them.
std::string SearchReply(const SearchResult& result);

// {"songs":[{"id","name","ar":[{"id","name"}],"al":{"id","name","picUrl"},"dt"}],"code":200};
// cover addresses start with `linkBase` ("http://host:port").
// {"data": [songs as the search reply gives them], "code": 200}
std::string FmReply(const std::vector<Song>& songs);
std::string DetailReply(const std::vector<Song>& songs, const std::string& linkBase);

// {"lrc":{"lyric"},"tlyric":{"lyric"},"code":200}, or {"uncollected":true,"code":200} without lyrics.
std::string LyricReply(const std::string& lyric, const std::string& translation);

// {"code":status,"msg":message}
std::string ErrorReply(int status, const std::string& message);

// Where a song's cover is served: its own picture's type, or our PNG.
std::string CoverPath(const Song& song);

}  // namespace library

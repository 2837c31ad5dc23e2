// Songs a music service on this machine already serves from a file: the
// player neither downloads them nor offers to. A reply only names a path; the
// player believes it only from a service on loopback and only looks at the
// file's status, never opening, reading or writing it.
#pragma once
#include <cstddef>
#include <string>

#include "service/song.h"

// Whether a host (an ApiBase: "host", "host:port", "[v6]:port") is this
// machine's loopback: a numeric 127.x.x.x, ::1, or localhost.
bool IsLoopbackApiHost(const std::string& host);

// What a reply's "localPath" may give a song: the text when it is an absolute
// path of at most PATH_MAX bytes with no NUL, else "". Whether the service is
// one to believe is the caller's to ask (IsLoopbackApiHost).
std::string LocalPathFromReply(const char* text, size_t length);

// Whether `path` is a regular file this user may read, found by its status alone.
bool IsReadableRegularFile(const std::string& path);

// The song's path when the service named one, the API in use (ApiBase) is on
// loopback and the path is IsReadableRegularFile; else "". GUI thread.
std::string LocalSongFile(const Song& song);

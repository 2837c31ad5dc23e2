// Streaming a song's file, whole or one byte range of it.
#pragma once
#include <filesystem>
#include <optional>

#include <httplib.h>

#include "library/catalog.h"

namespace library {

struct ByteSpan {
  size_t first;
  size_t last;  // inclusive
};

// The bytes one parsed Range asks of a file of `size` bytes, clamped to the
// file; nothing when it names no byte of it.
std::optional<ByteSpan> ResolveRange(const httplib::Range& range, size_t size);

// Answers with the song's file as its format's type (audio/mpeg, audio/flac, ...), streamed from disk in
// chunks: 200 for the whole file (also when several ranges are asked), 206 with Content-Range for a single
// range, 416 for a range past the end, 404 when the file is no longer the one scanned or changed since. Each
// answer carries the file's ETag; a request whose If-Match names another gets 412, one whose If-Range names
// another gets the whole file. A file that changes while it is sent ends the answer short of its announced
// length.
void ServeMediaFile(const Song& song, const httplib::Request& req, const httplib::Ranges& ranges,
                    httplib::Response& res);

}  // namespace library

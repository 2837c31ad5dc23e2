#include "library/media.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "library/audio_format.h"
#include "library/replies.h"
#include "library/song_file.h"

namespace library {

namespace {

constexpr size_t kStreamChunk = 64 * 1024;

void FailJson(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(ErrorReply(status, message), "application/json; charset=utf-8");
}

// A strong validator of the file as listed: another file at the path, or
// this one changed, has another.
std::string EntityTag(const Song& song) {
  char tag[64];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx\"", (unsigned long long)song.inode,
                (unsigned long long)song.size, (unsigned long long)song.modifiedNs);
  return tag;
}

// Whether an If-Match list names `tag`.
bool Names(const std::string& list, const std::string& tag) {
  if (list == "*") return true;
  for (size_t from = 0; from <= list.size();) {
    size_t end = std::min(list.find(',', from), list.size());
    size_t first = list.find_first_not_of(' ', from);
    size_t last = list.find_last_not_of(' ', end - 1);
    if (first < end && last != std::string::npos && list.compare(first, last - first + 1, tag) == 0)
      return true;
    from = end + 1;
  }
  return false;
}

}  // namespace

std::optional<ByteSpan> ResolveRange(const httplib::Range& range, size_t size) {
  if (size == 0) return std::nullopt;
  if (range.first < 0) {  // "-N": the last N bytes
    if (range.second <= 0) return std::nullopt;
    size_t length = std::min(size_t(range.second), size);
    return ByteSpan{size - length, size - 1};
  }
  size_t first = size_t(range.first);
  if (first >= size) return std::nullopt;
  size_t last = range.second < 0 ? size - 1 : std::min(size_t(range.second), size - 1);
  if (last < first) return std::nullopt;
  return ByteSpan{first, last};
}

void ServeMediaFile(const Song& song, const httplib::Request& req, const httplib::Ranges& asked,
                    httplib::Response& res) {
  std::shared_ptr<OpenFile> file = OpenSongFile(song);
  if (!file) return FailJson(res, 404, "the song's file is no longer there");
  size_t size = size_t(file->size);
  std::optional<AudioFormat> format = AudioFormatOf(song.path);
  const char* type = format ? AudioMimeType(*format) : "application/octet-stream";
  res.set_header("Accept-Ranges", "bytes");
  std::string tag = EntityTag(song);
  res.set_header("ETag", tag);
  // A resume that names the validator it began with is never served the
  // bytes of a changed file: refused (If-Match) or sent the whole file (If-Range).
  if (req.has_header("If-Match") && !Names(req.get_header_value("If-Match"), tag))
    return FailJson(res, 412, "the song's file has changed since");
  const httplib::Ranges whole;
  const httplib::Ranges& ranges =
      !req.has_header("If-Range") || req.get_header_value("If-Range") == tag ? asked : whole;
  if (size == 0 && ranges.empty()) return res.set_content("", type);

  ByteSpan span{0, size - 1};
  if (ranges.size() == 1) {
    std::optional<ByteSpan> asked = ResolveRange(ranges.front(), size);
    if (!asked) {
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return FailJson(res, 416, "the range lies outside the song's " + std::to_string(size) + " bytes");
    }
    span = *asked;
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(span.first) + "-" + std::to_string(span.last) +
                                        "/" + std::to_string(size));
  }
  size_t length = span.last - span.first + 1;
  size_t start = span.first;
  res.set_content_provider(
      length, type, [file, start](size_t offset, size_t wanted, httplib::DataSink& sink) {
        char buffer[kStreamChunk];
        ssize_t got = pread(file->fd, buffer, std::min(wanted, kStreamChunk), off_t(start + offset));
        // A file changed since the answer began is not the one announced: the
        // answer ends short of its length, which its client reads as an error.
        if (got <= 0 || !file->Unchanged()) return false;
        return sink.write(buffer, size_t(got));
      });
}

}  // namespace library

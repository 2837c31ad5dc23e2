#include "library/media.h"

#include <unistd.h>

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

void ServeMediaFile(const Song& song, const httplib::Ranges& ranges, httplib::Response& res) {
  std::shared_ptr<OpenFile> file = OpenSongFile(song);
  if (!file) return FailJson(res, 404, "the song's file is no longer there");
  size_t size = size_t(file->size);
  std::optional<AudioFormat> format = AudioFormatOf(song.path);
  const char* type = format ? AudioMimeType(*format) : "application/octet-stream";
  res.set_header("Accept-Ranges", "bytes");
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
        if (got <= 0) return false;  // the file shrank since: end the answer
        return sink.write(buffer, size_t(got));
      });
}

}  // namespace library

/*
 * Streams one GET to the caller's three functions without storing the body. OnHeader, OnData and
 * OnTick run inside easyPerform and share a Transfer with HttpStream. When a caller's function
 * returns false, the callback sets `stopped` and makes libcurl abort, which lets HttpStream tell a
 * wanted end from a network failure.
 */
#include "service/http_stream.h"

#include <strings.h>

#include <cstring>
#include <memory>
#include "service/curl_library.h"

namespace {

constexpr long kConnectTimeoutMs = 3000;
constexpr char kAllowedProtocols[] = "http,https";

// Lives on HttpStream's stack; `easy` and `calls` are borrowed for the length of the transfer.
struct Transfer {
  CURL* easy = nullptr;
  const StreamCalls* calls = nullptr;
  StreamHead head;
  bool headSeen = false;
  bool stopped = false;
};

bool StartsWithNoCase(const std::string& line, const char* name) {
  const size_t length = std::strlen(name);
  return line.size() >= length && strncasecmp(line.c_str(), name, length) == 0;
}

std::string Trimmed(std::string value) {
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.pop_back();
  size_t start = value.find_first_not_of(' ');
  return start == std::string::npos ? "" : value.substr(start);
}

// The blank line ends a header: a redirect's is passed over, the final one is handed on.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::string line(data, size * count);
  // Starts afresh at each status line, so a redirect's ETag cannot stick to the final answer.
  if (StartsWithNoCase(line, "HTTP/")) transfer->head = StreamHead{};
  if (StartsWithNoCase(line, "etag:")) transfer->head.etag = Trimmed(line.substr(5));
  if (line != "\r\n" && line != "\n") return size * count;
  long status = 0;
  CurlLibrary().easyGetinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  // This passes over a 304 as well. If no other answer follows, headSeen stays false and the
  // stream ends as Failed.
  if (status >= 300 && status < 400) return size * count;
  transfer->head.status = status;
  // Null when the answer names no type; a string cannot be built from that.
  const char* type = nullptr;
  CurlLibrary().easyGetinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &type);
  transfer->head.contentType = type ? type : "";
  // The length of this answer only: for bytes 1000 onward of a 5000-byte file it is 4000. It is -1
  // when unknown.
  curl_off_t length = -1;
  CurlLibrary().easyGetinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer->head.contentLength = length;
  transfer->headSeen = true;
  if (!transfer->calls->head(transfer->head)) {
    transfer->stopped = true;
    return 0;
  }
  return size * count;
}

size_t OnData(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  if (!transfer->calls->data(data, size * count)) {
    transfer->stopped = true;
    return 0;
  }
  return size * count;
}

// A non-zero return aborts the transfer. `received` counts this transfer's bytes, without the
// `from` bytes the caller already has.
int OnTick(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(context);
  if (transfer->calls->tick(received)) return 0;
  transfer->stopped = true;
  return 1;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { CurlLibrary().easyCleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { CurlLibrary().slistFreeAll(list); }
};

}  // namespace

StreamEnd HttpStream(const std::string& url, int64_t from, const std::string& ifRange,
                     const StreamCalls& calls) {
  const Curl& curl = CurlLibrary();
  std::unique_ptr<CURL, EasyDeleter> easy(curl.easyInit ? curl.easyInit() : nullptr);
  if (!easy) return StreamEnd::Failed;
  Transfer transfer;
  transfer.easy = easy.get();
  transfer.calls = &calls;
  CURL* h = easy.get();
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // libcurl copies the range text, such as "1000-", so the local string may go. With If-Range, a
  // server whose file has changed sends all of it with status 200 instead of 206, so the head
  // function has to look at the status before data is appended.
  if (from > 0) {
    const std::string range = std::to_string(from) + "-";
    curl.easySetopt(h, CURLOPT_RANGE, range.c_str());
    if (!ifRange.empty()) headers.reset(curl.slistAppend(nullptr, ("If-Range: " + ifRange).c_str()));
  }
  curl.easySetopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl.easySetopt(h, CURLOPT_URL, url.c_str());
  curl.easySetopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easySetopt(h, CURLOPT_MAXREDIRS, 10L);
  curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
  // An error answer such as 404 reaches the caller's head function, which decides whether to go
  // on.
  curl.easySetopt(h, CURLOPT_FAILONERROR, 0L);
  curl.easySetopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl.easySetopt(h, CURLOPT_HEADERDATA, &transfer);
  curl.easySetopt(h, CURLOPT_WRITEFUNCTION, OnData);
  curl.easySetopt(h, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default; without this OnTick would not run and a stalled transfer
  // could not be ended.
  curl.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
  curl.easySetopt(h, CURLOPT_XFERINFOFUNCTION, OnTick);
  curl.easySetopt(h, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode code = curl.easyPerform(h);
  // Tested first, because a stop by the caller also makes easyPerform return an error code.
  if (transfer.stopped) return StreamEnd::Stopped;
  if (code == CURLE_OK) return transfer.headSeen ? StreamEnd::Complete : StreamEnd::Failed;
  // Short means the connection closed early, say after 3000 of 5000 announced bytes, so the caller
  // can tell it from other failures.
  return code == CURLE_PARTIAL_FILE ? StreamEnd::Short : StreamEnd::Failed;
}

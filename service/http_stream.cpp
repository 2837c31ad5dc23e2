#include "service/http_stream.h"

#include <curl/curl.h>

#include <memory>

namespace {

constexpr long kConnectTimeoutMs = 3000;
constexpr char kAllowedProtocols[] = "http,https";

struct Transfer {
  CURL* easy = nullptr;
  const StreamCalls* calls = nullptr;
  StreamHead head;
  bool headSeen = false;
  bool stopped = false;
};

bool StartsWithNoCase(const std::string& line, const char* name) {
  return curl_strnequal(line.c_str(), name, std::char_traits<char>::length(name)) != 0;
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
  if (StartsWithNoCase(line, "HTTP/")) transfer->head = StreamHead{};
  if (StartsWithNoCase(line, "etag:")) transfer->head.etag = Trimmed(line.substr(5));
  if (line != "\r\n" && line != "\n") return size * count;
  long status = 0;
  curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 300 && status < 400) return size * count;
  transfer->head.status = status;
  const char* type = nullptr;
  curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &type);
  transfer->head.contentType = type ? type : "";
  curl_off_t length = -1;
  curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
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

int OnTick(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(context);
  if (transfer->calls->tick(received)) return 0;
  transfer->stopped = true;
  return 1;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

StreamEnd HttpStream(const std::string& url, int64_t from, const std::string& ifRange,
                     const StreamCalls& calls) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return StreamEnd::Failed;
  Transfer transfer;
  transfer.easy = easy.get();
  transfer.calls = &calls;
  CURL* h = easy.get();
  std::unique_ptr<curl_slist, ListDeleter> headers;
  if (from > 0) {
    const std::string range = std::to_string(from) + "-";
    curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    if (!ifRange.empty()) headers.reset(curl_slist_append(nullptr, ("If-Range: " + ifRange).c_str()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 0L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnTick);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  const CURLcode code = curl_easy_perform(h);
  if (transfer.stopped) return StreamEnd::Stopped;
  if (code == CURLE_OK) return transfer.headSeen ? StreamEnd::Complete : StreamEnd::Failed;
  return code == CURLE_PARTIAL_FILE ? StreamEnd::Short : StreamEnd::Failed;
}

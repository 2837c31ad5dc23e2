#include "service/http.h"

#include <memory>
#include "service/curl_library.h"
#include "service/settings.h"

std::string ApiBase = ApiHostSetting();

namespace {

// A stalled or silent server must not hold the player for long.
constexpr long kConnectTimeoutMs = 3000;
constexpr long kTotalTimeoutMs = 8000;
constexpr long kMaxRedirects = 50;
constexpr char kAllowedProtocols[] = "http,https";
// No reply or picture the player uses comes near this; a larger or endless
// body is cut off instead of filling memory until the time-out.
constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

struct EasyDeleter {
  void operator()(CURL* easy) const { CurlLibrary().easyCleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// Taking less than offered fails the transfer (CURLE_WRITE_ERROR).
size_t AppendBody(char* data, size_t size, size_t count, void* body) {
  auto* text = static_cast<std::string*>(body);
  if (size * count > kMaxBodyBytes - text->size()) return 0;
  text->append(data, size * count);
  return size * count;
}

const std::string& UserAgent() {
  static const std::string agent = std::string("curl/") + CurlLibrary().versionInfo(CURLVERSION_NOW)->version;
  return agent;
}

}  // namespace

std::string ApiUrl(const std::string& path) { return "http://" + ApiBase + path; }

HttpReply ApiGet(std::string path) { return HttpGet(ApiUrl(path)); }

// A fresh handle per request: no connection, cookie or setting carries over.
HttpReply HttpGet(std::string url) {
  HttpReply reply;
  const Curl& curl = CurlLibrary();
  EasyHandle easy(curl.easyInit ? curl.easyInit() : nullptr);
  if (!easy) {
    reply.error = CURLE_FAILED_INIT;
    return reply;
  }
  CURL* h = easy.get();
  curl.easySetopt(h, CURLOPT_URL, url.c_str());
  curl.easySetopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easySetopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl.easySetopt(h, CURLOPT_USERAGENT, UserAgent().c_str());
  curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl.easySetopt(h, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl.easySetopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl.easySetopt(h, CURLOPT_WRITEDATA, &reply.text);
  CURLcode code = curl.easyPerform(h);
  if (code != CURLE_OK) std::string().swap(reply.text);  // clear() would keep the memory
  reply.error = static_cast<int32_t>(code);
  return reply;
}

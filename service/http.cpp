#include "service/http.h"

#include <curl/curl.h>

#include <memory>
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
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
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
  static const std::string agent = std::string("curl/") + curl_version_info(CURLVERSION_NOW)->version;
  return agent;
}

void EnsureCurlInitialised() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

}  // namespace

std::string ApiUrl(const std::string& path) { return "http://" + ApiBase + path; }

HttpReply ApiGet(std::string path) { return HttpGet(ApiUrl(path)); }

// A fresh handle per request: no connection, cookie or setting carries over.
HttpReply HttpGet(std::string url) {
  EnsureCurlInitialised();
  HttpReply reply;
  EasyHandle easy(curl_easy_init());
  if (!easy) {
    reply.error = CURLE_FAILED_INIT;
    return reply;
  }
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, UserAgent().c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.text);
  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) std::string().swap(reply.text);  // clear() would keep the memory
  reply.error = static_cast<int32_t>(code);
  return reply;
}

/*
 * Fetches one feed over libcurl and parses it, either blocking in FetchFeed or on a thread-pool
 * work item that posts the result to a window. Each hop of a redirect chain gets a fresh handle
 * and a fresh Transfer, which the two libcurl callbacks fill while easyPerform runs. The final
 * answer's body goes to ParseFeed, and its validators go back to the caller for the next
 * conditional request. A posted FeedFetch is a bare pointer whose ownership passes to whoever
 * calls TakeFeedFetch.
 */
#include "service/feed_fetch.h"

#include <cctype>
#include <cstring>

#include "service/curl_library.h"

namespace {

// As every request of the player (service/http.cpp).
constexpr long kConnectTimeoutMs = 3000;
constexpr long kTotalTimeoutMs = 8000;

struct Transfer {
  std::string body;
  std::string etag;
  std::string lastModified;
  bool tooLarge = false;
};

// Taking less than offered makes libcurl fail the transfer; tooLarge tells FetchFeed that the size
// was the reason.
size_t AppendBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  // The body stays strictly below MaxFeedBytes, so the subtraction cannot wrap. With 520 bytes of
  // room left, a piece of 519 is kept and one of 520 is refused.
  if (size * count >= MaxFeedBytes - transfer->body.size()) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->body.append(data, size * count);
  return size * count;
}

// The line from libcurl has no terminating zero, so the length is checked before line[n] is read.
// An ETag keeps its quotes, as If-None-Match needs them. Another header and a blank value both
// give an empty string.
std::string HeaderValue(const char* line, size_t length, const char* name) {
  size_t n = std::strlen(name);
  if (length <= n || strncasecmp(line, name, n) != 0 || line[n] != ':') return {};
  std::string value(line + n + 1, length - n - 1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  return value;
}

size_t ReadHeader(char* line, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t length = size * count;
  // Each answer of a redirect chain starts with its status line.
  if (length > 5 && strncasecmp(line, "HTTP/", 5) == 0) {
    transfer->etag.clear();
    transfer->lastModified.clear();
  }
  if (std::string v = HeaderValue(line, length, "ETag"); !v.empty()) transfer->etag = v;
  if (std::string v = HeaderValue(line, length, "Last-Modified"); !v.empty()) transfer->lastModified = v;
  return length;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { CurlLibrary().easyCleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { CurlLibrary().slistFreeAll(list); }
};

// Codes without words of their own keep their number: CURLE_PARTIAL_FILE (18) reads "网络错误 18".
std::string TransferFault(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return "连接超时";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "找不到服务器";
    case CURLE_COULDNT_CONNECT:
      return "无法连接";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return "安全连接失败";
    default:
      return "网络错误 " + std::to_string(static_cast<int>(code));
  }
}

}  // namespace

// The outcome starts as Failed, so the early returns need only set the fault.
FeedFetch FetchFeed(const FeedRequest& request) {
  FeedFetch fetch;
  fetch.address = request.address;
  const Curl& curl = CurlLibrary();
  if (!IsWebAddress(request.address)) {
    fetch.fault = "只支持 http 和 https 地址";
    return fetch;
  }
  if (!curl.easyInit) {
    fetch.fault = "无法加载网络库";
    return fetch;
  }
  std::string url = request.address;
  // Holds while each redirect so far was a 301 or 308; with no redirect at all it leaves the
  // address as it was.
  bool permanent = true;
  // `hop` counts the redirects already followed: with a limit of 5, at most six requests are sent.
  for (int hop = 0;; ++hop) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easyInit());
    if (!easy) {
      fetch.fault = "无法加载网络库";
      return fetch;
    }
    CURL* h = easy.get();
    Transfer transfer;
    curl_slist* headers = nullptr;
    if (!request.etag.empty())
      headers = curl.slistAppend(headers, ("If-None-Match: " + request.etag).c_str());
    if (!request.lastModified.empty()) {
      headers = curl.slistAppend(headers, ("If-Modified-Since: " + request.lastModified).c_str());
    }
    // libcurl keeps only the pointer to this list, so it has to live until easyPerform has
    // returned.
    std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    curl.easySetopt(h, CURLOPT_URL, url.c_str());
    curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one at a time, so each target is checked and counted.
    curl.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(h, CURLOPT_USERAGENT, "Sonabri");
    curl.easySetopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl.easySetopt(h, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
    // Keeps libcurl from using signals for time-outs, which would be unsound on a worker thread.
    curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(h, CURLOPT_HTTPHEADER, headers);
    curl.easySetopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
    curl.easySetopt(h, CURLOPT_WRITEDATA, &transfer);
    curl.easySetopt(h, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl.easySetopt(h, CURLOPT_HEADERDATA, &transfer);
    const CURLcode code = curl.easyPerform(h);
    // Checked before the code: the refusal in AppendBody also arrives as CURLE_WRITE_ERROR and
    // would otherwise be reported as a network error.
    if (transfer.tooLarge) {
      fetch.fault = FeedFaultText(FeedFault::TooLarge);
      return fetch;
    }
    if (code != CURLE_OK) {
      fetch.fault = TransferFault(code);
      return fetch;
    }
    long status = 0;
    curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      const char* location = nullptr;
      // libcurl gives the target as an absolute address, with a relative Location already
      // resolved. The text belongs to the handle.
      curl.easyGetinfo(h, CURLINFO_REDIRECT_URL, &location);
      if (!location || !IsWebAddress(location)) {
        fetch.fault = "重定向到了不支持的地址";
        return fetch;
      }
      if (hop + 1 > MaxFeedRedirects) {
        fetch.fault = "重定向次数过多";
        return fetch;
      }
      // One temporary hop spoils the chain for good: 302 then 301 is not permanent, as the first
      // address may lead elsewhere tomorrow.
      permanent = permanent && (status == 301 || status == 308);
      // Copied before `continue` destroys the handle that owns the text.
      url = location;
      continue;
    }
    // Set before the status is judged, so a permanent move is reported with a 304 or a failure
    // too.
    if (permanent) fetch.address = url;
    // Nothing changed, so the validators that were sent stay valid and the feed is left empty.
    if (status == 304) {
      fetch.outcome = FeedOutcome::NotModified;
      fetch.etag = request.etag;
      fetch.lastModified = request.lastModified;
      return fetch;
    }
    if (status != 200) {
      fetch.fault = "服务器回答 " + std::to_string(status);
      return fetch;
    }
    // The Content-Type is not looked at: feeds are served as text/plain and worse.
    const FeedFault fault = ParseFeed(transfer.body, url, fetch.feed);
    if (fault != FeedFault::None) {
      fetch.fault = FeedFaultText(fault);
      return fetch;
    }
    // Validators are handed out only once the body has parsed; a fault leaves them empty, so they
    // cannot make a later request conditional on a body that was unusable.
    fetch.outcome = FeedOutcome::Fetched;
    fetch.etag = transfer.etag;
    fetch.lastModified = transfer.lastModified;
    return fetch;
  }
}

namespace {

struct Job {
  HWND window;
  UINT message;
  WPARAM ticket;
  FeedRequest request;
};

// Owns the job from here on. When the post fails, for instance because the window is gone, the
// result is freed here.
DWORD RunFeedFetch(LPVOID context) {
  std::unique_ptr<Job> job(static_cast<Job*>(context));
  auto fetch = std::make_unique<FeedFetch>(FetchFeed(job->request));
  if (PostMessageA(job->window, job->message, job->ticket, reinterpret_cast<LPARAM>(fetch.get()))) {
    fetch.release();  // the window owns it now
  }
  return 0;
}

// The returned pointer is dropped at once, which deletes the fetch.
void FreeFetch(LPARAM fetch) { TakeFeedFetch(fetch); }

}  // namespace

// The free function is registered before anything can be posted under this message. If no work
// item can be queued, a failed fetch is posted instead, so the window hears of it in the same way.
void StartFeedFetch(HWND window, UINT message, WPARAM ticket, FeedRequest request) {
  SetMessageDataFree(message, FreeFetch);
  auto job = std::make_unique<Job>(Job{window, message, ticket, std::move(request)});
  if (QueueUserWorkItem(RunFeedFetch, job.get(), WT_EXECUTELONGFUNCTION)) {
    // The work item may have run and freed the job already, so nothing may touch it after this
    // branch is taken.
    job.release();
    return;
  }
  auto failed = std::make_unique<FeedFetch>();
  failed->address = job->request.address;
  failed->fault = "无法开始更新";
  if (PostMessageA(window, message, ticket, reinterpret_cast<LPARAM>(failed.get()))) failed.release();
}

// Call it once for each message: a second call on the same value would delete the fetch twice.
std::unique_ptr<FeedFetch> TakeFeedFetch(LPARAM fetch) {
  return std::unique_ptr<FeedFetch>(reinterpret_cast<FeedFetch*>(fetch));
}

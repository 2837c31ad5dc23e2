/*
 * Runs blocking HTTP requests through libcurl and collects the body in a string. HttpGet is the
 * plain form and follows redirects; HttpSend adds a method, headers, a body and the status, and
 * hands a redirect back as the answer. Both share the limits, the protocols and AppendBody. A
 * transfer that fails gives a CURLcode and no body, while an HTTP error such as 404 counts as a
 * success and keeps its body.
 */
#include "service/http.h"

#include <cctype>
#include <memory>
#include "service/curl_library.h"
#include "service/settings.h"

// Set during static initialisation, before main, so ApiHostSetting must not depend on globals of
// other source files that may not be constructed yet.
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
  // The text never grows past the limit, so the subtraction cannot wrap. A body of exactly 16 MB
  // still fits; one byte more fails the transfer.
  if (size * count > kMaxBodyBytes - text->size()) return 0;
  text->append(data, size * count);
  return size * count;
}

// Built on the first call and kept. It calls into the library, so it may be used only after
// easyInit has given a handle, as both callers do.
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
  // A library that did not load leaves easyInit null; that and a failed easyInit both end as
  // CURLE_FAILED_INIT.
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
  // Time-outs must work without signals, since requests may run on several threads.
  curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
  // Refuses a body whose announced length is too large before it is read; AppendBody catches those
  // that announce none.
  curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl.easySetopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl.easySetopt(h, CURLOPT_WRITEDATA, &reply.text);
  CURLcode code = curl.easyPerform(h);
  if (code != CURLE_OK) std::string().swap(reply.text);  // clear() would keep the memory
  reply.error = static_cast<int32_t>(code);
  return reply;
}

namespace {

// Borrowed pointers into the call and the answer of HttpSend, which both outlive the transfer.
struct HeaderSink {
  const std::vector<std::string>* wanted;
  std::vector<std::pair<std::string, std::string>>* found;
};

// Each header line of each answer; a redirect's headers are replaced by the next answer's.
size_t KeepHeader(char* data, size_t size, size_t count, void* context) {
  auto* sink = static_cast<HeaderSink*>(context);
  std::string line(data, size * count);
  // A status line opens a new answer, so what an earlier one left is dropped.
  if (line.rfind("HTTP/", 0) == 0) sink->found->clear();
  const size_t colon = line.find(':');
  // The blank line at the end and a status line without a colon have nothing to keep. The full
  // size is returned even so, because less would abort the transfer.
  if (colon == std::string::npos) return size * count;
  std::string name = line.substr(0, colon);
  // Header names ignore case: "ETag" and "etag" both match a wanted "etag".
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A header sent several times, such as Set-Cookie, gives one entry for each line, in order of
  // arrival.
  for (const std::string& wanted : *sink->wanted) {
    if (wanted != name) continue;
    size_t start = colon + 1;
    size_t end = line.size();
    while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(line[end - 1]))) --end;
    sink->found->emplace_back(name, line.substr(start, end - start));
  }
  return size * count;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { CurlLibrary().slistFreeAll(list); }
};

}  // namespace

// CURLOPT_FOLLOWLOCATION is left at its default, off, so a 302 comes back with its status, and
// with its Location if the caller asked for "location".
HttpAnswer HttpSend(const HttpCall& call) {
  HttpAnswer answer;
  const Curl& curl = CurlLibrary();
  EasyHandle easy(curl.easyInit ? curl.easyInit() : nullptr);
  if (!easy) {
    answer.error = CURLE_FAILED_INIT;
    return answer;
  }
  CURL* h = easy.get();
  curl_slist* list = nullptr;
  for (const std::string& header : call.headers) list = curl.slistAppend(list, header.c_str());
  // libcurl does not copy the list, so it is held here until the transfer is over.
  std::unique_ptr<curl_slist, SlistDeleter> headers(list);
  HeaderSink sink{&call.wantedHeaders, &answer.headers};
  curl.easySetopt(h, CURLOPT_URL, call.url.c_str());
  curl.easySetopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
  curl.easySetopt(h, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl.easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl.easySetopt(h, CURLOPT_USERAGENT, UserAgent().c_str());
  curl.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl.easySetopt(h, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
  curl.easySetopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl.easySetopt(h, CURLOPT_WRITEDATA, &answer.text);
  curl.easySetopt(h, CURLOPT_HEADERFUNCTION, KeepHeader);
  curl.easySetopt(h, CURLOPT_HEADERDATA, &sink);
  if (list) curl.easySetopt(h, CURLOPT_HTTPHEADER, list);
  if (call.method == "POST") {
    // libcurl keeps the pointer only, so call.body must stay unchanged until easyPerform returns.
    // The explicit size lets a body contain zero bytes.
    curl.easySetopt(h, CURLOPT_POSTFIELDS, call.body.c_str());
    curl.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  } else if (call.method != "GET") {
    // Replaces just the method word of what is otherwise a GET; the body is attached for POST
    // alone.
    curl.easySetopt(h, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  }
  const CURLcode code = curl.easyPerform(h);
  answer.error = static_cast<int32_t>(code);
  // The status stays 0 when the transfer fails, and a partly received body is dropped.
  if (code == CURLE_OK) {
    curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    std::string().swap(answer.text);
  }
  return answer;
}

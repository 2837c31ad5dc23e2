// Blocking HTTP GET: every network access of the player goes through here.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HttpReply {
  std::string text;   // the body, whatever the status; empty when the transfer failed
  int32_t error = 0;  // the transfer's error code (a CURLcode), 0 on success
};

// Host, or host:port, of the music web API; no scheme, no path.
extern std::string ApiBase;

// HttpGet of ApiBase + path over plain HTTP; path starts with "/" and is sent unchanged.
HttpReply ApiGet(std::string path);
std::string ApiUrl(const std::string& path);
// One GET of a full URL. Only http and https are fetched, redirects included;
// a URL without a scheme is taken as http. A body above 16 MB fails the transfer.
HttpReply HttpGet(std::string url);

// A request with a method, headers and a body (same limits and time-outs as HttpGet);
// the answer keeps the status and the headers the caller asked for by name.
struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  std::vector<std::string> wantedHeaders;  // lower-case names whose values come back
};
struct HttpAnswer {
  int32_t error = 0;  // the transfer's error code (a CURLcode), 0 when an answer came
  long status = 0;    // the HTTP status of the last answer
  std::string text;   // its body
  std::vector<std::pair<std::string, std::string>> headers;  // wanted ones, names lower-case
};
HttpAnswer HttpSend(const HttpCall& call);

// A listening server on loopback, written from the ListenBrainz API documentation:
// POST /1/submit-listens (listen types single, playing_now and import; a token in
// "Authorization: Token ..."; 200 {"status":"ok"}, 400 and 401 with {"code","error"},
// 429 when the rate limit is spent; X-RateLimit-* headers on every answer) and
// GET /1/validate-token. Every request is recorded; tests script the answers.
#pragma once
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <rapidjson/document.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_listens {

// One entry of a submitted payload, as Check read it. Only a playing_now entry keeps listenedAt at
// -1, since Check refuses the other types without a time.
struct Listen {
  int64_t listenedAt = -1;  // -1: none given
  std::string track;
  std::string artist;
  std::string album;
  std::string trackMetadata;  // the whole object, as sent
};

// The record of one call to either route. A refused submission is recorded too, with whatever
// Check had read before it stopped, so listens here were not necessarily taken: status tells.
struct Request {
  std::string method;
  std::string path;
  std::string token;  // from "Authorization: Token ..."
  std::string body;
  std::string listenType;
  std::vector<Listen> listens;
  int status = 0;  // what the server answered
};

// One answer forced on the next submit-listens, whatever it holds.
struct Forced {
  int status = 0;
  // Above 0, the headers say the allowance is spent for that many seconds; 0 gives the ordinary
  // headers.
  int resetIn = 0;  // X-RateLimit-Reset-In
};

// Runs an HTTP server on its own thread for as long as the object lives. The handlers and the
// test's thread share the script (forced answers, tokens, refused track, hook) and the record of
// requests, all under one mutex, so a test may change the script while a client is sending.
class ListenServer {
 public:
  explicit ListenServer(std::set<std::string> tokens) : tokens_(std::move(tokens)) {
    server_.Post("/1/submit-listens",
                 [this](const httplib::Request& req, httplib::Response& res) { Submit(req, res); });
    server_.Get("/1/validate-token",
                [this](const httplib::Request& req, httplib::Response& res) { Validate(req, res); });
    // The port is bound here, before the thread starts, so Url() is right as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ListenServer() {
    // Stop comes before join: listen_after_bind returns only once the server is stopped, and join
    // would wait for it forever.
    server_.stop();
    thread_.join();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Request> Requests() {
    // Returns a copy made under the lock, so the caller can walk it while handlers append more.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
  }
  // The listens the server took (200), in the order they came.
  std::vector<Listen> Taken() {
    std::vector<Listen> taken;
    // Goes through Requests() and takes no lock itself; the mutex is not recursive, so holding it
    // here would deadlock.
    for (const Request& r : Requests())
      if (r.path == "/1/submit-listens" && r.status == 200 && r.listenType != "playing_now")
        taken.insert(taken.end(), r.listens.begin(), r.listens.end());
    return taken;
  }
  void Force(Forced forced) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Forced answers queue up, and each submission uses one, in order. Validate leaves the queue
    // alone.
    forced_.push_back(forced);
  }
  void SetTokens(std::set<std::string> tokens) {
    std::lock_guard<std::mutex> lock(mutex_);
    tokens_ = std::move(tokens);
  }
  // A listen whose track_name is this is refused with 400, as a malformed one would be.
  void RefuseTrack(std::string track) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_ = std::move(track);
  }
  // Called with each submit-listens' number (from 1) before it is answered; a status it
  // returns is the answer (the listens not taken), 0 leaves the answer to the server.
  void OnSubmit(std::function<int(size_t)> hook) {
    // Waits for a submission in progress, since Submit holds this mutex while it runs the hook.
    // After OnSubmit(nullptr) returns, no hook is running, and what it captured by reference may
    // go out of scope.
    std::lock_guard<std::mutex> lock(mutex_);
    onSubmit_ = std::move(hook);
  }
  // Each request's body is kept in this folder as <listen_type>.json, for a person to read.
  void KeepPayloadsIn(std::filesystem::path folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepIn_ = std::move(folder);
  }

 private:
  static std::string TokenOf(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    // rfind from position 0 is a prefix test, and "Token " is 6 characters long. A missing header
    // or another scheme gives "".
    return header.rfind("Token ", 0) == 0 ? header.substr(6) : "";
  }

  static void Json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
  }

  static void Error(httplib::Response& res, int status, const std::string& error) {
    // The error text goes into the JSON unescaped, so it must hold no quotes or backslashes.
    Json(res, status, "{\"code\":" + std::to_string(status) + ",\"error\":\"" + error + "\"}");
  }

  void RateHeaders(httplib::Response& res, int resetIn) {
    res.set_header("X-RateLimit-Limit", "30");
    // With resetIn 3 the client reads 0 remaining and a reset in 3 seconds; with 0 it reads 29
    // remaining and a reset in 10.
    res.set_header("X-RateLimit-Remaining", resetIn > 0 ? "0" : "29");
    res.set_header("X-RateLimit-Reset-In", std::to_string(resetIn > 0 ? resetIn : 10));
    res.set_header("X-RateLimit-Reset", std::to_string(time(nullptr) + (resetIn > 0 ? resetIn : 10)));
  }

  // What the documentation asks of a body; "" when it is whole.
  static std::string Check(const rapidjson::Document& doc, Request& request) {
    // Each check guards the reads after it: rapidjson's accessors assert on a missing member or a
    // wrong type. The request is filled along the way, so listens before a bad one stay in it.
    if (!doc.IsObject()) return "Invalid JSON document submitted.";
    const auto type = doc.FindMember("listen_type");
    const auto payload = doc.FindMember("payload");
    if (type == doc.MemberEnd() || !type->value.IsString() || payload == doc.MemberEnd() ||
        !payload->value.IsArray())
      return "Invalid JSON document submitted.";
    request.listenType = type->value.GetString();
    const auto& listens = payload->value.GetArray();
    if (request.listenType != "single" && request.listenType != "import" &&
        request.listenType != "playing_now")
      return "JSON document requires a valid listen_type key.";
    if (listens.Empty()) return "JSON document does not contain any listens";
    // Two listens pass as import but not as single or playing_now; import itself goes up to 1000.
    if (request.listenType != "import" && listens.Size() != 1)
      return "JSON document contains more than one listen";
    if (listens.Size() > 1000) return "Too many listens";
    for (const auto& item : listens) {
      Listen listen;
      if (!item.IsObject() || !item.HasMember("track_metadata") || !item["track_metadata"].IsObject())
        return "JSON document does not contain track_metadata";
      const auto& meta = item["track_metadata"];
      if (!meta.HasMember("artist_name") || !meta["artist_name"].IsString() ||
          !meta.HasMember("track_name") || !meta["track_name"].IsString())
        return "JSON document does not contain required fields";
      listen.artist = meta["artist_name"].GetString();
      listen.track = meta["track_name"].GetString();
      if (meta.HasMember("release_name") && meta["release_name"].IsString())
        listen.album = meta["release_name"].GetString();
      const bool hasTime = item.HasMember("listened_at");
      if (request.listenType == "playing_now" && hasTime)
        return "playing_now listens must not have listened_at";
      if (request.listenType != "playing_now") {
        // A time written as a string or a fraction is refused as if it were missing.
        if (!hasTime || !item["listened_at"].IsInt64()) return "JSON document must contain listened_at";
        listen.listenedAt = item["listened_at"].GetInt64();
      }
      request.listens.push_back(listen);
    }
    return "";
  }

  void Keep(const Request& request) {
    if (keepIn_.empty() || request.listenType.empty()) return;
    std::filesystem::create_directories(keepIn_);
    // Opening the file truncates it, so the last accepted body of each type is what remains.
    std::ofstream(keepIn_ / (request.listenType + ".json")) << request.body << "\n";
  }

  void Submit(const httplib::Request& req, httplib::Response& res) {
    // Held to the end, hook included: submissions are answered one at a time, and a hook that
    // calls a locking method of this server, such as Count(), would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (onSubmit_) {
      // The hook's status goes to the front of the queue, so it answers this very request and
      // answers queued by Force wait for the next ones. The counter moves only while a hook is
      // set, and a new hook does not restart it.
      if (const int status = onSubmit_(++submits_)) forced_.push_front({status, 0});
    }
    Request request{"POST", req.path, TokenOf(req), req.body, "", {}, 0};
    rapidjson::Document doc;
    doc.Parse(req.body.c_str(), req.body.size());
    const std::string bad = doc.HasParseError() ? "Invalid JSON document submitted." : Check(doc, request);
    int resetIn = 0;
    // The order decides which answer wins: a forced one beats everything, then a wrong token gives
    // 401 even for a malformed body, then a bad body gives 400.
    if (!forced_.empty()) {
      const Forced forced = forced_.front();
      forced_.pop_front();
      resetIn = forced.resetIn;
      RateHeaders(res, resetIn);
      if (forced.status == 429) {
        Error(res, 429, "Too many requests");
      } else {
        Error(res, forced.status, "forced");
      }
    } else if (!tokens_.count(request.token)) {
      RateHeaders(res, 0);
      Error(res, 401, "Invalid authorization token.");
    } else if (!bad.empty()) {
      RateHeaders(res, 0);
      Error(res, 400, bad);
    } else {
      RateHeaders(res, 0);
      bool refused = false;
      // One refused track turns down the whole batch, so none of its listens count as taken.
      for (const Listen& l : request.listens) refused = refused || (!refused_.empty() && l.track == refused_);
      if (refused) {
        Error(res, 400, "Value for key track_name is not valid.");
      } else {
        Json(res, 200, "{\"status\":\"ok\"}");
        Keep(request);
      }
    }
    request.status = res.status;
    // Recorded before the handler returns and the answer goes out, so a client that has its answer
    // is already in Requests(). A client killed while the hook ran is recorded as well.
    requests_.push_back(std::move(request));
  }

  void Validate(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    Request request{"GET", req.path, TokenOf(req), "", "", {}, 0};
    RateHeaders(res, 0);
    if (request.token.empty()) {
      Error(res, 400, "You need to provide an Authorization header.");
    } else if (tokens_.count(request.token)) {
      Json(res, 200, "{\"code\":200,\"message\":\"Token valid.\",\"valid\":true,\"user_name\":\"listener\"}");
    } else {
      // An unknown token is still a 200 here, with valid false, where Submit answers 401.
      Json(res, 200, "{\"code\":200,\"message\":\"Token invalid.\",\"valid\":false}");
    }
    request.status = res.status;
    requests_.push_back(std::move(request));
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<Request> requests_;
  std::deque<Forced> forced_;
  std::set<std::string> tokens_;
  std::string refused_;
  std::filesystem::path keepIn_;
  std::function<int(size_t)> onSubmit_;
  size_t submits_ = 0;
};

// An address where nothing listens: a port bound, never listened on, and let go.
inline std::string ClosedUrl() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is left at 0, so the system picks a free one, and getsockname reads back which.
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace test_listens

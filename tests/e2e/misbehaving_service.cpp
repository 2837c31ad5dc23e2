// A music service that misbehaves on purpose, for the end-to-end tests of
// what the player does with a bad peer. The search keyword picks the fault:
//   stall    never answers in time
//   huge     a valid reply padded to 10 MB
//   loop     redirects to itself forever
//   many     1,000 songs
//   badutf8  titles and artists that are not valid UTF-8
//   reopen   one song (4) whose stream breaks off after a third, answers its
//            resume with 404, and holds a new open of it for 60 s
//   anything else: three songs; song 1 names a file:// cover, song 2's stream
//   breaks off after a third of the file, song 3 plays normally.
//
//
// Slow peers, for every request: --delay-ms N answers each one N ms late;
// --stall-detail never answers song detail requests (60 s); --trickle-ms N
// sends song 1's stream 4 KB at a time, N ms apart.
//
//   misbehaving_service --mp3 FILE --listen 127.0.0.1:PORT [--delay-ms N] [--stall-detail 1] [--trickle-ms N]
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

std::string Mp3Bytes;

std::string Song(long long id, const std::string& name, const std::string& artist) {
  return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name + "\",\"artists\":[{\"id\":1,\"name\":\"" +
         artist + "\"}],\"album\":{\"id\":2,\"name\":\"Faults\"},\"duration\":" + std::to_string(20000 + id) +
         "}";
}

std::string SearchReply(const std::string& songs, int count, const std::string& extra = "") {
  return "{\"result\":{\"songs\":[" + songs + "],\"songCount\":" + std::to_string(count) + extra +
         "},\"code\":200}";
}

void Search(const httplib::Request& request, httplib::Response& response) {
  const std::string keyword = request.get_param_value("keywords");
  if (keyword == "stall") {
    std::this_thread::sleep_for(std::chrono::seconds(30));
    response.set_content(SearchReply(Song(1, "late", "late"), 1), "application/json");
  } else if (keyword == "loop") {
    response.set_redirect(request.path + "?limit=12&keywords=loop");
  } else if (keyword == "huge") {
    std::string songs;
    for (int i = 1; i <= 12; ++i) songs += (i > 1 ? "," : "") + Song(i, "Huge " + std::to_string(i), "Pad");
    response.set_content(SearchReply(songs, 12, ",\"pad\":\"" + std::string(10 << 20, 'x') + "\""),
                         "application/json");
  } else if (keyword == "many") {
    std::string songs;
    for (int i = 1; i <= 1000; ++i)
      songs += (i > 1 ? "," : "") + Song(i, "Many " + std::to_string(i), "Lots");
    response.set_content(SearchReply(songs, 1000), "application/json");
  } else if (keyword == "reopen") {
    response.set_content(SearchReply(Song(4, "Reopen stalls", "Peer"), 1), "application/json");
  } else if (keyword == "badutf8") {
    std::string songs =
        Song(1, "Bad \xff\xfe title", "\xe4\xb8") + "," + Song(2, "Cut \xe6\x97", "ok \xc0\xaf");
    response.set_content(SearchReply(songs, 2), "application/json");
  } else {
    std::string songs = Song(1, "File cover", "Peer") + "," + Song(2, "Broken stream", "Peer") + "," +
                        Song(3, "Good song", "Peer");
    response.set_content(SearchReply(songs, 3), "application/json");
  }
}

void Detail(const httplib::Request& request, httplib::Response& response) {
  const std::string id = request.get_param_value("ids");
  const std::string host = request.get_header_value("Host");
  const std::string cover = id == "1" ? "file:///etc/passwd" : "http://" + host + "/cover/" + id + ".png";
  response.set_content(
      "{\"songs\":[{\"id\":" + id + ",\"name\":\"Song " + id +
          "\",\"ar\":[{\"id\":1,\"name\":\"Peer\"}],\"al\":{\"id\":2,\"name\":\"Faults\",\"picUrl\":\"" +
          cover + "\"},\"dt\":20000}],\"code\":200}",
      "application/json");
}

std::atomic<int> StallingOpens{0};
int TrickleMs = 0;

void Media(const httplib::Request& request, httplib::Response& response) {
  const bool stalls = request.get_param_value("id") == "4.mp3";
  if (stalls && (request.has_header("Range") || StallingOpens++ > 0)) {
    if (!request.has_header("Range")) std::this_thread::sleep_for(std::chrono::seconds(60));
    response.status = 404;
    return;
  }
  const bool broken = request.get_param_value("id") == "2.mp3" || stalls;
  const bool trickles = request.get_param_value("id") == "1.mp3" && TrickleMs > 0;
  const size_t total = Mp3Bytes.size();
  response.set_content_provider(
      total, "audio/mpeg", [broken, trickles, total](size_t offset, size_t length, httplib::DataSink& sink) {
        if (broken && offset >= total / 3) return false;  // drop the connection mid-stream
        if (trickles) std::this_thread::sleep_for(std::chrono::milliseconds(TrickleMs));
        size_t chunk = std::min<size_t>(length, trickles ? 4096 : 16 * 1024);
        sink.write(Mp3Bytes.data() + offset, chunk);
        return true;
      });
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, delayMs = 0;
  bool stallDetail = false;
  std::string mp3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--listen") {
      std::string address = argv[i + 1];
      port = std::atoi(address.substr(address.rfind(':') + 1).c_str());
    }
    if (flag == "--mp3") mp3 = argv[i + 1];
    if (flag == "--delay-ms") delayMs = std::atoi(argv[i + 1]);
    if (flag == "--stall-detail") stallDetail = true;
    if (flag == "--trickle-ms") TrickleMs = std::atoi(argv[i + 1]);
  }
  std::ifstream file(mp3, std::ios::binary);
  Mp3Bytes.assign(std::istreambuf_iterator<char>(file), {});
  if (port <= 0 || Mp3Bytes.empty()) {
    std::fprintf(stderr, "usage: misbehaving_service --mp3 FILE --listen 127.0.0.1:PORT\n");
    return 2;
  }
  httplib::Server server;
  server.set_pre_routing_handler([delayMs, stallDetail](const httplib::Request& request, httplib::Response&) {
    std::fprintf(stderr, "%s\n", request.target.c_str());  // the scenarios read what was asked
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (stallDetail && request.path == "/song/detail") std::this_thread::sleep_for(std::chrono::seconds(60));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/search", Search);
  server.Get("/song/detail", Detail);
  server.Get("/song/media/outer/url", Media);
  server.Get(R"(/cover/.*)", [](const httplib::Request&, httplib::Response& response) {
    response.status = 404;
    response.set_content("{\"code\":404}", "application/json");
  });
  return server.listen("127.0.0.1", port) ? 0 : 1;
}

#include "library/service.h"

#include <httplib.h>

#include <utility>

#include "library/cover_cache.h"
#include "library/listen_address.h"
#include "library/lyric_files.h"
#include "library/media.h"
#include "library/personal_fm.h"
#include "library/picture.h"
#include "library/replies.h"
#include "library/request_params.h"
#include "library/search.h"
#include "library/tags.h"
#include "library/text.h"

namespace library {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

void Fail(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(ErrorReply(status, message), kJsonType);
}

// The first value of a query parameter, or nothing when it is absent.
std::optional<std::string> Param(const httplib::Request& req, const char* name) {
  if (!req.has_param(name)) return std::nullopt;
  return req.get_param_value(name);
}

}  // namespace

FilePaths PathsFor(const httplib::Request& req) {
  return IsLoopbackPeer(req.remote_addr) ? FilePaths::kShown : FilePaths::kHidden;
}

namespace {

void HandleSearch(const LiveCatalog& catalog, const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> keywords = Param(req, "keywords");
  if (!keywords) return Fail(res, 400, "missing parameter keywords");
  if (!IsValidUtf8(*keywords)) return Fail(res, 400, "keywords must be UTF-8");
  if (SplitWords(*keywords).empty()) return Fail(res, 400, "keywords holds no word");
  size_t limit = kDefaultSearchLimit;
  if (std::optional<std::string> text = Param(req, "limit")) {
    std::optional<size_t> parsed = ParseLimit(*text);
    if (!parsed) return Fail(res, 400, "limit must be a positive whole number");
    limit = *parsed;
  }
  res.set_content(SearchReply(SearchSongs(catalog, *keywords, limit), PathsFor(req)), kJsonType);
}

void HandleDetail(CatalogStore& catalog, const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> text = Param(req, "ids");
  if (!text) return Fail(res, 400, "missing parameter ids");
  std::optional<std::vector<uint64_t>> ids = ParseIdList(*text);
  if (!ids) return Fail(res, 400, "ids must be up to 100 song ids separated by commas");
  std::vector<Song> songs = catalog.FindAll(*ids);
  for (size_t i = 0; i < ids->size(); ++i) {
    if (i >= songs.size() || songs[i].id != (*ids)[i])
      return Fail(res, 404, "no song with id " + std::to_string((*ids)[i]));
  }
  std::string host;
  CheckHost(req.get_header_value("Host"), req.local_addr, req.local_port, host);  // checked before routing
  res.set_content(DetailReply(songs, "http://" + host, PathsFor(req)), kJsonType);
}

// The folder as the scan names its songs, and where it really lies.
struct ServedRoots {
  std::filesystem::path listed, real;
};

ServedRoots RootsOf(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ignored;
  const std::filesystem::path listed = std::filesystem::absolute(folder, ignored).lexically_normal();
  return {listed, std::filesystem::weakly_canonical(listed, ignored)};
}

// Only a path the catalog itself lists answers: the request's path is compared as text after a lexical
// normalisation, so nothing outside the served folder is ever looked at.
void HandleByPath(CatalogStore& catalog, const ServedRoots& roots, const httplib::Request& req,
                  httplib::Response& res) {
  std::optional<std::string> text = Param(req, "path");
  if (!text) return Fail(res, 400, "missing parameter path");
  if (!IsValidUtf8(*text) || text->empty() || text->front() != '/' || text->find('\0') != std::string::npos)
    return Fail(res, 400, "path must be an absolute UTF-8 path");
  std::filesystem::path path = std::filesystem::path(*text).lexically_normal();
  if (!roots.real.empty() && roots.real != roots.listed) {
    const std::filesystem::path inside = path.lexically_relative(roots.real);
    if (!inside.empty() && *inside.begin() != "..") path = (roots.listed / inside).lexically_normal();
  }
  std::optional<Song> song = catalog.FindListed(path.string());
  if (!song) return Fail(res, 404, "no song at that path in the served folder");
  res.set_content(SongReply(*song, PathsFor(req)), kJsonType);
}

void HandleCover(CatalogStore& catalog, CoverCache& covers, const httplib::Request& req,
                 httplib::Response& res) {
  std::optional<CoverName> name = ParseCoverName(req.matches[1].str());
  if (!name) return Fail(res, 400, "a cover is addressed as /cover/<id>.<ext>");
  std::optional<Song> song = catalog.Find(name->id);
  if (!song) return Fail(res, 404, "no song with id " + std::to_string(name->id));
  ServedCover cover = covers.Get(*song);
  // Written from the kept bytes: a burst of requests for one cover copies nothing.
  res.set_content_provider(cover.bytes->size(), cover.mime,
                           [bytes = cover.bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes->data() + offset, length);
                           });
}

void HandleMedia(CatalogStore& catalog, const httplib::Request& req, const httplib::Ranges& ranges,
                 httplib::Response& res) {
  std::optional<std::string> text = Param(req, "id");
  if (!text) return Fail(res, 400, "missing parameter id");
  std::optional<uint64_t> id = ParseMediaId(*text);
  if (!id) return Fail(res, 400, "id must be a song id followed by .mp3");
  std::optional<Song> song = catalog.Find(*id);
  if (!song) return Fail(res, 404, "no song with id " + std::to_string(*id));
  ServeMediaFile(*song, req, ranges, res);
}

void HandleLyric(CatalogStore& catalog, const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> text = Param(req, "id");
  if (!text) return Fail(res, 400, "missing parameter id");
  std::optional<std::vector<uint64_t>> ids = ParseIdList(*text);
  if (!ids || ids->size() != 1) return Fail(res, 400, "id must be one song id");
  std::optional<Song> song = catalog.Find(ids->front());
  if (!song) return Fail(res, 404, "no song with id " + std::to_string(ids->front()));
  SongLyrics lyrics = FindSongLyrics(*song);
  // Tags and files may hold anything: the reply is UTF-8 whatever they hold.
  res.set_content(LyricReply(ValidUtf8(lyrics.lyric), ValidUtf8(lyrics.translation)), kJsonType);
}

std::string StatusMessage(int status) {
  switch (status) {
    case 404:
      return "no such endpoint";
    case 416:
      return "malformed Range header";
    default:
      return "bad request";
  }
}

// The bundled cpp-httplib applies a Range header to every answer, neither
// clamping it to the content nor refusing one past the end. So the ranges are
// taken out of the request (a local object of the server's, not a constant)
// and the media endpoint, the only one that honours them, applies them itself.
httplib::Ranges TakeRanges(const httplib::Request& req) {
  return std::exchange(const_cast<httplib::Request&>(req).ranges, {});
}

constexpr const char* kMediaPath = "/song/media/outer/url";

// Only requests that name this service by its address or localhost are
// served; see CheckHost.
httplib::Server::HandlerResponse CheckHostHeader(const httplib::Request& req, httplib::Response& res) {
  std::string host;
  HostCheck check = req.get_header_value_count("Host") == 1
                        ? CheckHost(req.get_header_value("Host"), req.local_addr, req.local_port, host)
                        : HostCheck::kMalformed;
  // Every answer but media's is whole, whatever range was asked; media
  // takes its ranges in its handler. A refused request leaves none either.
  if (check != HostCheck::kOwn || req.path != kMediaPath) TakeRanges(req);
  if (check == HostCheck::kOwn) return httplib::Server::HandlerResponse::Unhandled;
  if (check == HostCheck::kForeign)
    Fail(res, 421, "this service answers only to its own address or localhost");
  else
    Fail(res, 400, "a request needs one Host header");
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

void InstallRoutes(httplib::Server& server, const Catalog& catalog) {
  InstallRoutes(server, LiveCatalogOf(catalog));
}

void InstallRoutes(httplib::Server& server, std::shared_ptr<const LiveCatalog> live,
                   const std::filesystem::path& musicFolder) {
  server.set_pre_routing_handler(CheckHostHeader);
  server.Get("/search",
             [live](const httplib::Request& req, httplib::Response& res) { HandleSearch(*live, req, res); });
  InstallFmRoute(server, live);
  server.Get("/song/detail", [live](const httplib::Request& req, httplib::Response& res) {
    HandleDetail(live->store(), req, res);
  });
  server.Get("/song/by_path",
             [live, roots = RootsOf(musicFolder)](const httplib::Request& req, httplib::Response& res) {
               HandleByPath(live->store(), roots, req, res);
             });
  auto covers = std::make_shared<CoverCache>();
  server.Get(R"(/cover/([^/]*))", [live, covers](const httplib::Request& req, httplib::Response& res) {
    HandleCover(live->store(), *covers, req, res);
  });
  server.Get("/lyric", [live](const httplib::Request& req, httplib::Response& res) {
    HandleLyric(live->store(), req, res);
  });
  server.Get(kMediaPath, [live](const httplib::Request& req, httplib::Response& res) {
    HandleMedia(live->store(), req, TakeRanges(req), res);
  });
  // Every other answer of 400 and above gets a JSON body too.
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    TakeRanges(req);
    if (res.body.empty() && !res.content_provider_)
      res.set_content(ErrorReply(res.status, StatusMessage(res.status)), kJsonType);
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Fail(res, 500, "internal error");
  });
}

}  // namespace library

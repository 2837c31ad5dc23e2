// The music web API over a catalog: search, song detail, covers and media.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "library/catalog.h"
#include "library/live_catalog.h"
#include "library/replies.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace library {

// Installs the routes on `server`, answering from the catalog as `live` holds
// it at each request. `musicFolder`, when given, lets /song/by_path also take
// a path through the folder's real place (its links resolved).
void InstallRoutes(httplib::Server& server, std::shared_ptr<const LiveCatalog> live,
                   const std::filesystem::path& musicFolder = {});
// Songs' files are named only to a client on this machine's loopback.
FilePaths PathsFor(const httplib::Request& req);

// The same over a fixed catalog, copied into a catalog kept in memory.
void InstallRoutes(httplib::Server& server, const Catalog& catalog);

}  // namespace library

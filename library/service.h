// The music web API over a catalog: search, song detail, covers and media.
#pragma once
#include <string>

#include <memory>

#include "library/catalog.h"
#include "library/live_catalog.h"

namespace httplib {
class Server;
}

namespace library {

// Installs the routes on `server`, answering from the catalog `live` holds at
// each request.
void InstallRoutes(httplib::Server& server, std::shared_ptr<const LiveCatalog> live);
// The same over a fixed catalog, which must outlive the server.
void InstallRoutes(httplib::Server& server, const Catalog& catalog);

}  // namespace library

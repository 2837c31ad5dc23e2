// The music web API over a catalog: search, song detail, covers and media.
#pragma once
#include <string>

#include "library/catalog.h"

namespace httplib {
class Server;
}

namespace library {

// Installs the routes on `server`. `fallbackHost` ("host:port") names the
// service in cover addresses when a request carries no usable Host header.
// The catalog must outlive the server.
void InstallRoutes(httplib::Server& server, const Catalog& catalog, const std::string& fallbackHost);

}  // namespace library

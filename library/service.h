// The music web API over a catalog: search, song detail, covers and media.
#pragma once
#include <string>

#include "library/catalog.h"

namespace httplib {
class Server;
}

namespace library {

// Installs the routes on `server`. The catalog must outlive the server.
void InstallRoutes(httplib::Server& server, const Catalog& catalog);

}  // namespace library

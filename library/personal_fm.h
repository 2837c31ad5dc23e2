// GET /personal_fm: a few songs picked at random from the catalog, none of
// the last ones given again while the catalog has others.
#pragma once
#include <memory>

#include "library/live_catalog.h"

namespace httplib {
class Server;
}

namespace library {

// How many songs one answer holds, and how many recent ones are kept out.
inline constexpr size_t kFmBatch = 3;
inline constexpr size_t kFmAvoidLast = 50;

void InstallFmRoute(httplib::Server& server, std::shared_ptr<const LiveCatalog> live);

}  // namespace library

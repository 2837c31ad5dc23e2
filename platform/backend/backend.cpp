/*
 * Picks the display driver on the first call of Current() and keeps that choice for the life of
 * the process.
 */
#include "platform/backend/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace backend {

const Driver& Current() {
  static const Driver* driver = [] {
    const char* name = std::getenv("SONABRI_BACKEND");
    const Driver* chosen = name && std::strcmp(name, "headless") == 0 ? &kHeadlessDriver : &kSdlDriver;
    // Exits rather than returns, so callers never receive a driver whose init failed.
    if (!chosen->init()) {
      std::fprintf(stderr, "sonabri: the %s display cannot start\n", chosen->name);
      std::exit(1);
    }
    return chosen;
  }();
  return *driver;
}

namespace {
std::string& StoredApplicationId() {
  static std::string id;
  return id;
}
}  // namespace

void SetApplicationId(const std::string& id) { StoredApplicationId() = id; }

const std::string& ApplicationId() { return StoredApplicationId(); }

}  // namespace backend

/*
 * Resolves each address from the environment on its first call and keeps it for the life of the
 * process; an empty variable counts as unset.
 */
#include "service/settings.h"

#include <cstdlib>

namespace {

std::string ReadSetting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

const std::string& ApiHostSetting() {
  static const std::string value = ReadSetting("SONABRI_API_HOST", "127.0.0.1:4917");
  return value;
}

const std::string& MediaBaseSetting() {
  static const std::string value = ReadSetting("SONABRI_MEDIA_BASE", "http://127.0.0.1:4917");
  return value;
}

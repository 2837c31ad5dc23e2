/*
 * Loads libcurl at run time and hands out its functions as a table of pointers. The first
 * CurlLibrary call runs LoadCurl, and later calls return the same table. A failed load is kept as
 * well and not tried again.
 */
#include "service/curl_library.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

// F is deduced from the member, so the pointer takes the type that curl's own header declares.
template <typename F>
bool Resolve(void* library, const char* name, F& to) {
  to = reinterpret_cast<F>(dlsym(library, name));
  return to != nullptr;
}

Curl LoadCurl() {
  Curl c;
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  bool found = library && Resolve(library, "curl_global_init", c.globalInit) &&
               Resolve(library, "curl_version_info", c.versionInfo) &&
               Resolve(library, "curl_easy_init", c.easyInit) &&
               Resolve(library, "curl_easy_setopt", c.easySetopt) &&
               Resolve(library, "curl_easy_getinfo", c.easyGetinfo) &&
               Resolve(library, "curl_easy_perform", c.easyPerform) &&
               Resolve(library, "curl_easy_cleanup", c.easyCleanup) &&
               Resolve(library, "curl_slist_append", c.slistAppend) &&
               Resolve(library, "curl_slist_free_all", c.slistFreeAll);
  if (!found) {
    std::fprintf(stderr, "sonabri: cannot load libcurl: %s\n", dlerror());
    // A fresh table drops whatever was already resolved, so the members are either all set or all
    // null.
    return Curl{};
  }
  c.globalInit(CURL_GLOBAL_DEFAULT);
  return c;
}

}  // namespace

const Curl& CurlLibrary() {
  // C++ runs a local static's initialiser once even when threads race here, so the global init
  // inside it is not repeated.
  static const Curl curl = LoadCurl();
  return curl;
}

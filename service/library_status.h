// The local music service's own state, for the settings page: whether it is
// scanning and how many songs it serves. Only sonabri-library answers it.
// Requests: ApiGet(LibraryStatusPath) tells; ApiGet(LibraryRescanPath) asks a
// rescan and tells. Reply: {"scanning": bool, "rescans": n, "songCount": n}.
#pragma once
#include <cstdint>

struct HttpReply;

constexpr char LibraryStatusPath[] = "/library/status";
constexpr char LibraryRescanPath[] = "/library/rescan";

struct LibraryStatus {
  bool answered = false;  // false: no service, or one that does not know the request
  bool scanning = false;
  int64_t songCount = 0;
};

LibraryStatus ReadLibraryStatus(const HttpReply& reply);

/*
 * Turns the reply's JSON into a LibraryStatus that is either wholly filled in or left at its
 * defaults.
 */
#include "service/library_status.h"

#include "service/http.h"
#include "service/json.h"

LibraryStatus ReadLibraryStatus(const HttpReply& reply) {
  LibraryStatus status;
  rapidjson::Document document;
  if (reply.error != 0 || !ParseJson(reply.text, document)) return status;
  const JsonValue* count = JsonMember(&document, "songCount");
  const JsonValue* scanning = JsonMember(&document, "scanning");
  // Both types are checked first, so no half-read reply is stored.
  if (!count || !count->IsInt64() || !scanning || !scanning->IsBool()) return status;
  status.answered = true;
  status.scanning = scanning->GetBool();
  status.songCount = count->GetInt64();
  return status;
}

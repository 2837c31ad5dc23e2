/*
 * Reads one X resource over a short-lived display connection and parses it as a number, with each
 * failure on the way ending as 0.
 */
#include "platform/backend/desktop_dpi.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace backend {

int ParseDpi(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text) return 0;
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  // strtod also accepts "inf" and "nan", hence the finite test. "144.0 " passes, "144dpi" does
  // not; the upper bound keeps the rounded value within int.
  if (*end != '\0' || !std::isfinite(value) || value <= 0 || value > 10000) return 0;
  return static_cast<int>(std::lround(value));
}

int XftDpi() {
  std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) return 0;
  // The root window's RESOURCE_MANAGER property as read when the connection opened.
  const char* resources = XResourceManagerString(display.get());
  if (!resources) return 0;
  XrmInitialize();
  std::unique_ptr<_XrmHashBucketRec, decltype(&XrmDestroyDatabase)> database(XrmGetStringDatabase(resources),
                                                                             XrmDestroyDatabase);
  char* type = nullptr;
  XrmValue value{};
  if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || !value.addr)
    return 0;
  // `value.addr` points into the database, so it is parsed before the database is destroyed on
  // return.
  return ParseDpi(value.addr);
}

}  // namespace backend

// The display resolution as written in SONABRI_DPI or Xft.dpi: only a positive number counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/backend/desktop_dpi.h"

namespace {

// Checks how ParseDpi turns a setting's text into a whole number, with 0 for text that gives no
// usable value, and that XftDpi also gives 0 when no X display is named.
struct DpiCase {
  const char* text;
  int dpi;
};

TEST(DesktopDpi, ReadsPositiveNumbersAndRejectsTheRest) {
  // The value is rounded before it is judged: 120.6 gives 121, but 0.2 becomes 0 and is refused.
  // Blanks around the number are accepted, letters after it are not.
  const DpiCase cases[] = {
      {"144", 144}, {"144.0", 144}, {"120.6", 121}, {" 96\n", 96}, {"192", 192},
      {"0", 0},     {"-96", 0},     {"0.2", 0},     {"96dpi", 0},  {"abc", 0},
      {"", 0},      {"nan", 0},     {"inf", 0},     {"1e300", 0},  {nullptr, 0},
  };
  for (const DpiCase& c : cases) EXPECT_EQ(backend::ParseDpi(c.text), c.dpi) << (c.text ? c.text : "(null)");
}

TEST(DesktopDpi, NoXDisplayMeansNoDesktopSetting) {
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(backend::XftDpi(), 0);
  if (display) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace

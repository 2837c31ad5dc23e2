// When a recent play was, as the 最近播放 page says it (in the local zone).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "ui/mymusic/my_music_pages.h"

namespace {

TEST(PlayedWhen, SaysJustNowTodayYesterdayOrTheDate) {
  setenv("TZ", "CST-8", 1);  // a POSIX zone: no time zone files needed
  tzset();
  const int64_t now = 1765868400;  // 2025-12-16 15:00 in Shanghai
  struct Case {
    int64_t at;
    const char* said;
  } cases[] = {
      {now, "刚刚"},
      {now - 59, "刚刚"},
      {now - 60, "今天 14:59"},
      {now - 15 * 3600, "今天 00:00"},
      {now - 15 * 3600 - 60, "昨天 23:59"},
      {now - 39 * 3600 + 12 * 60, "昨天 00:12"},
      {now - 39 * 3600 - 60, "2025-12-14"},
      {now - 400 * 86400, "2024-11-11"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlayedWhen(c.at, now), c.said) << c.at;
  unsetenv("TZ");
  tzset();
}

}  // namespace

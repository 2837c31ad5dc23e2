// When a play becomes a listen for the listening server: half the song or four
// minutes heard, whichever first, counting positions heard once each; songs under
// 30 s never; every new play of a song is a listen of its own.
#include <gtest/gtest.h>

#include <vector>

#include "player/listen_tally.h"

namespace {

enum Kind { Start, Resume, Tick, Seek, StartOver };
struct Step {
  Kind kind;
  DWORD at;          // the clock
  int64_t position;  // where the song is (Tick)
};
struct Case {
  const char* name;
  int64_t lengthMs;
  std::vector<Step> steps;
  std::vector<DWORD> listens;  // the clock of each listen said
  int nowPlaying;              // how many plays were said to be playing now
};

// Plays from `from` to `to` (ms of the song) on the clock from `at`, one sample a second.
std::vector<Step> Play(DWORD at, int64_t from, int64_t to) {
  std::vector<Step> steps{{Resume, at, 0}};
  for (int64_t p = from + 1000; p <= to; p += 1000)
    steps.push_back({Tick, static_cast<DWORD>(at + (p - from)), p});
  return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Case Cases[] = {
    {"half of a four-minute song", 240000, Join({{{Start, 0, 0}}, Play(0, 0, 130000)}), {120000}, 1},
    {"half less a second is not a listen", 240000, Join({{{Start, 0, 0}}, Play(0, 0, 119000)}), {}, 1},
    {"four minutes of a ten-minute song", 600000, Join({{{Start, 0, 0}}, Play(0, 0, 300000)}), {240000}, 1},
    {"a pause does not count",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 60000), Play(500000, 60000, 130000)}),
     {560000},
     1},
    {"a seek forward skips what it jumped",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 10000), {{Seek, 10000, 0}}, Play(10000, 200000, 240000)}),
     {},
     1},
    {"a seek back is not heard twice",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 100000), {{Seek, 100000, 0}}, Play(100000, 0, 110000)}),
     {},
     1},
    {"after a seek back, new ground counts",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 100000), {{Seek, 100000, 0}}, Play(100000, 0, 120000)}),
     {220000},
     1},
    {"a jump the clock cannot explain is not heard",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 10000), {{Tick, 11000, 150000}}, Play(11000, 150000, 170000)}),
     {},
     1},
    {"a 29-second song is never a listen", 29000, Join({{{Start, 0, 0}}, Play(0, 0, 29000)}), {}, 1},
    {"a 30-second song is one at 15 seconds", 30000, Join({{{Start, 0, 0}}, Play(0, 0, 30000)}), {15000}, 1},
    {"played on past the listen, one listen",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 240000)}),
     {120000},
     1},
    {"heard again (a repeat, previous) is a new listen",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 240000), {{StartOver, 240000, 0}}, Play(240000, 0, 240000)}),
     {120000, 360000},
     2},
    {"resumed after a pause is the same play",
     240000,
     Join({{{Start, 0, 0}}, Play(0, 0, 50000), Play(90000, 50000, 240000)}),
     {160000},
     1},
};

TEST(ListenRule, TableOfPlays) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    ListenTally tally;
    std::vector<DWORD> listens;
    int nowPlaying = 0;
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Start:
        case StartOver:
          TallyStartOver(tally);
          break;
        case Resume:
          TallyResumed(tally, 7, s.at);
          if (TallyNowPlaying(tally)) ++nowPlaying;
          break;
        case Seek:
          TallySeeked(tally);
          break;
        case Tick:
          TallyPlaying(tally, 7, s.at);
          if (TallyHeardAt(tally, s.position, c.lengthMs, s.at)) listens.push_back(s.at);
          break;
      }
    }
    EXPECT_EQ(listens, c.listens);
    EXPECT_EQ(nowPlaying, c.nowPlaying);
  }
}

TEST(ListenRule, ThresholdByLength) {
  const struct {
    int64_t length, threshold;
  } cases[] = {{0, 0}, {29999, 0}, {30000, 15000}, {200000, 100000}, {480000, 240000}, {3600000, 240000}};
  for (const auto& c : cases) EXPECT_EQ(ListenThresholdMs(c.length), c.threshold) << c.length;
}

}  // namespace

// When a song counts as heard: ten seconds of playing time whatever the
// seeks and pauses, or its end if it is shorter; each start counts once.
#include "player/listen_tally.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

enum Kind { Resume, Tick, End };
struct Event {
  Kind kind;
  int64_t songId;
  DWORD at;
};
struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<int64_t> heard;  // the songs counted, in order
};

const Case Cases[] = {
    {"ten seconds of play count once",
     {{Resume, 1, 0}, {Tick, 1, 5000}, {Tick, 1, 10000}, {Tick, 1, 11000}},
     {1}},
    {"nine seconds do not count", {{Resume, 1, 0}, {Tick, 1, 5000}, {Tick, 1, 9000}}, {}},
    // Seeking moves the position, not the clock: a jump to the end is not ten seconds heard.
    {"a pause is not heard",
     {{Resume, 1, 0}, {Tick, 1, 4000}, {Resume, 1, 60000}, {Tick, 1, 65000}, {Tick, 1, 65500}},
     {}},
    {"heard across a pause", {{Resume, 1, 0}, {Tick, 1, 6000}, {Resume, 1, 60000}, {Tick, 1, 64000}}, {1}},
    {"a short song played out counts", {{Resume, 1, 0}, {Tick, 1, 3000}, {End, 1, 0}}, {1}},
    {"the end after counting adds nothing", {{Resume, 1, 0}, {Tick, 1, 12000}, {End, 1, 0}}, {1}},
    {"another song starts its own tally",
     {{Resume, 1, 0}, {Tick, 1, 8000}, {Resume, 2, 8000}, {Tick, 2, 12000}, {Tick, 2, 18000}},
     {2}},
    {"the end of a song not followed is ignored", {{Resume, 1, 0}, {End, 2, 0}}, {}},
};

TEST(ListenTally, TableOfListening) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    ListenTally tally;
    std::vector<int64_t> heard;
    for (const Event& e : c.events) {
      bool counted = false;
      if (e.kind == Resume) TallyResumed(tally, e.songId, e.at);
      if (e.kind == Tick) counted = TallyPlaying(tally, e.songId, e.at);
      if (e.kind == End) counted = TallyEnded(tally, e.songId);
      if (counted) heard.push_back(e.songId);
    }
    EXPECT_EQ(heard, c.heard);
  }
}

}  // namespace

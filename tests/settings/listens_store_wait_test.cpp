// While another player holds the store, a listen waits in memory: the retries
// thin out (an idle player sleeps) and the listen still lands once the store is free.
#include <gtest/gtest.h>

#include "../scrobble/listens_fixture.h"
#include "store/sqlite_calls.h"

namespace test_listens {
namespace {

using StoreWaitTest = ListensTest;

// Virtual time in small steps, so each due timer fires when it is due.
void Advance(DWORD ms) {
  for (DWORD done = 0; done < ms; done += 100) platform_testing::AdvanceTime(100);
}

TEST_F(StoreWaitTest, ARefusingStoreIsAskedLessOftenAndTheListenStillLands) {
  Start("http://127.0.0.1:9");  // no token anywhere: nothing is sent, the listen stays kept
  UserStore other;
  ASSERT_TRUE(OpenUserStore(other, home_ + "/user.sqlite"));
  ASSERT_EQ(ExecSql(other.db, "BEGIN IMMEDIATE"), SQLITE_OK);  // another player writes
  RecordListen(ASong(1, "Held"), 1700000000);
  Advance(8000);  // refused all along
  ASSERT_EQ(ExecSql(other.db, "COMMIT"), SQLITE_OK);

  // A fixed half-second retry would land it now; a grown wait has not come round yet.
  Advance(1000);
  EXPECT_TRUE(UnsentListens(other, 10).empty()) << "the store was still asked every half second";

  bool landed = false;
  for (int step = 0; step < 600 && !landed; ++step) {
    platform_testing::AdvanceTime(100);
    landed = UnsentListens(other, 10).size() == 1;
  }
  EXPECT_TRUE(landed) << "the listen never reached the freed store";
  CloseUserStore(other);
}

}  // namespace
}  // namespace test_listens

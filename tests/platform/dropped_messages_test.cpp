// A posted message that owns what its lParam points to is freed on every
// road that does not deliver it: its window destroyed first, the loop ended
// with it still queued, or posted after the loop ended.
#include <thread>

#include "user_fixture.h"

namespace user_test {
namespace {

using namespace platform_testing;

constexpr UINT WM_OWNED = WM_APP + 77;

// What the messages own: a counted heap object.
struct Parcel {
  static inline int alive = 0;
  Parcel() { ++alive; }
  ~Parcel() { --alive; }
};

void FreeParcel(LPARAM parcel) { delete reinterpret_cast<Parcel*>(parcel); }

LPARAM NewParcel() { return reinterpret_cast<LPARAM>(new Parcel); }

// Posts from a thread of its own, as a work item does, and returns what PostMessageA said.
BOOL PostFromWorker(HWND hwnd) {
  BOOL posted = FALSE;
  std::thread([&] {
    LPARAM parcel = NewParcel();
    posted = PostMessageA(hwnd, WM_OWNED, 0, parcel);
    if (!posted) FreeParcel(parcel);  // refused: the poster keeps it
  }).join();
  return posted;
}

class DroppedMessageTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Register("plain");
    top_ = TopLevel("plain", 0, 0, 100, 100);
    SetMessageDataFree(WM_OWNED, FreeParcel);
    // The receiver takes what it is handed.
    Handlers()[WM_OWNED] = [](HWND, UINT, WPARAM, LPARAM parcel) -> LRESULT {
      FreeParcel(parcel);
      return 0;
    };
    Parcel::alive = 0;
  }
  void TearDown() override {
    UserTest::TearDown();
    SetMessageDataFree(WM_OWNED, nullptr);
  }
  HWND top_ = nullptr;
};

TEST_F(DroppedMessageTest, AMessageWhoseWindowIsGoneIsFreed) {
  HWND gone = TopLevel("plain", 0, 0, 10, 10);
  ASSERT_TRUE(PostFromWorker(gone));                          // waits in the inbox for the loop
  ASSERT_TRUE(PostMessageA(gone, WM_OWNED, 0, NewParcel()));  // in the queue itself
  ASSERT_TRUE(PostFromWorker(top_));
  EXPECT_EQ(Parcel::alive, 3);
  DestroyWindow(gone);
  PumpMessages();
  EXPECT_EQ(CountOf(top_, WM_OWNED), 1) << "the live window's message was not delivered";
  EXPECT_EQ(Parcel::alive, 0) << "what a dropped message owned was never freed";
}

// A work item that finishes after the loop ended (a cover fetched at exit)
// is told so, and frees its picture itself.
TEST_F(DroppedMessageTest, APostAfterTheLoopEndedIsRefused) {
  PostQuitMessage(0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  EXPECT_FALSE(PostFromWorker(top_)) << "a post after the loop ended was taken and will never be delivered";
  EXPECT_FALSE(PostMessageA(top_, WM_OWNED, 0, 0));
  EXPECT_EQ(Parcel::alive, 0);
  Reset();
  EXPECT_TRUE(PostFromWorker(top_)) << "a fresh display takes posts again";
}

}  // namespace
}  // namespace user_test

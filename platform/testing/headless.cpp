// What tests reach of the headless display beyond the driver table.
#include "platform/testing/headless.h"

#include "platform/backend/headless_state.h"

namespace backend::headless {

void Inject(Event event) { DisplayState().events.push_back(std::move(event)); }
// Only moves the counter: a timer that falls due is noticed when messages are next pumped.
void AdvanceClock(DWORD ms) { DisplayState().clock += ms; }
DWORD Clock() { return DisplayState().clock; }
int Sleeps() { return DisplayState().sleeps; }
void SetDpi(int dpi) { DisplayState().dpi = dpi; }
void SetDisplaySize(int width, int height) {
  DisplayState().width = width;
  DisplayState().height = height;
}
Cursor CurrentCursor() { return DisplayState().cursor; }
bool Maximized(NativeWindow window) {
  // The window's handle is kept as a number, so a window the driver never reported simply counts
  // as zero, not maximised.
  return DisplayState().maximized.count(reinterpret_cast<uintptr_t>(window));
}

// Queued events are dropped undelivered. Native windows are not destroyed here;
// platform_testing::Reset does that before it calls this.
void Reset() {
  State& s = DisplayState();
  s.events.clear();
  s.clock = 0;
  s.sleeps = 0;
  s.dpi = 0;
  s.width = kDefaultWidth;
  s.height = kDefaultHeight;
  s.cursor = Cursor::Arrow;
  s.clipboard.clear();
  s.maximized.clear();
}

}  // namespace backend::headless

// The test hooks of the headless display (platform/testing/testing.h).
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/testing/headless.h"
#include "platform/testing/testing.h"
#include "platform/gdi/gdi.h"
#include "platform/user/classes.h"
#include "platform/user/cursor_internal.h"
#include "platform/user/input.h"
#include "platform/user/messages_internal.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "platform/user/window_tree.h"

namespace platform_testing {
namespace {

// RGB leaves the top byte zero, so no painted colour equals this, not even white (0x00FFFFFF).
constexpr COLORREF kNoPixel = 0xFFFFFFFF;

using backend::Event;
using backend::EventType;

void InjectMouse(EventType type, int x, int y, int button) {
  Event e{type};
  e.x = x;
  e.y = y;
  e.button = button;
  backend::headless::Inject(std::move(e));
}

void InjectKey(EventType type, int virtualKey) {
  Event e{type};
  e.key = virtualKey;
  backend::headless::Inject(std::move(e));
}

// The deadline of the next timer or hover, if it lies within `limit` of now.
bool NextDeadline(DWORD now, DWORD limit, DWORD* at) {
  // A negative wait means that nothing is pending.
  long timer = user::MillisecondsToNextTimer(now);
  long hover = user::MillisecondsToHover(now);
  // With no timer (-1) and a hover in 400 ms this gives 400; with a timer in 30 ms it gives 30;
  // with neither it stays negative.
  long wait = timer < 0 ? hover : (hover < 0 ? timer : std::min(timer, hover));
  // The sign is tested before the cast, since -1 as a DWORD would be a huge wait. A deadline
  // exactly at the limit still counts.
  if (wait < 0 || static_cast<DWORD>(wait) > limit) return false;
  *at = now + static_cast<DWORD>(wait);
  return true;
}

}  // namespace

void RequestQuit() { backend::headless::Inject(Event{EventType::Quit}); }
void MouseMove(int x, int y) { InjectMouse(EventType::MouseMove, x, y, 0); }
void MouseDown(int x, int y, int button) { InjectMouse(EventType::MouseDown, x, y, button); }
void MouseUp(int x, int y, int button) { InjectMouse(EventType::MouseUp, x, y, button); }

// The wheel event is given only its delta, so the move queued ahead of it is what puts the pointer
// at x, y.
void Wheel(int x, int y, int delta) {
  MouseMove(x, y);
  Event e{EventType::MouseWheel};
  e.wheel = delta;
  backend::headless::Inject(std::move(e));
}

void Click(int x, int y) {
  MouseMove(x, y);
  MouseDown(x, y);
  MouseUp(x, y);
}

// The clock does not move between the two presses, so they always fall inside the double-click
// time.
void DoubleClick(int x, int y) {
  Click(x, y);
  MouseDown(x, y);
  MouseUp(x, y);
}

void KeyDown(int virtualKey) { InjectKey(EventType::KeyDown, virtualKey); }
void KeyUp(int virtualKey) { InjectKey(EventType::KeyUp, virtualKey); }

void PressKey(int virtualKey) {
  KeyDown(virtualKey);
  KeyUp(virtualKey);
}

void TypeText(const char* utf8) {
  Event e{EventType::Text};
  e.text = utf8 ? utf8 : "";
  backend::headless::Inject(std::move(e));
}

// Time passes as on a display: every timer and hover falls due at its own
// moment, and the program runs at each of them.
void AdvanceTime(DWORD ms) {
  // Input queued earlier is handled at the old time, so a timer its handlers start is counted from
  // now and not from the end of the step.
  PumpMessages();
  DWORD end = Now() + ms;
  for (;;) {
    DWORD now = Now();
    DWORD at = 0;
    // The limit shrinks as the clock moves. AdvanceTime(100) with a timer repeating every 40 ms
    // stops at 40 and 80, then the code after the loop moves the last 20.
    if (!NextDeadline(now, end - now, &at)) break;
    backend::headless::AdvanceClock(at - now);
    PumpMessages();
    // After a quit the clock stays at the moment it was retrieved; later timers do not run.
    if (QuitCode(nullptr)) return;
  }
  backend::headless::AdvanceClock(end - Now());
  PumpMessages();
}

DWORD Now() { return backend::headless::Clock(); }

int PumpMessages() {
  // Bounds a handler that posts a new message for each one it gets, so that a test ends with a
  // count instead of hanging.
  constexpr int kRunaway = 1000000;
  int dispatched = 0;
  MSG msg;
  while (dispatched < kRunaway && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is already removed from the queue here and is not counted; callers learn of
    // it through QuitCode.
    if (msg.message == WM_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    ++dispatched;
  }
  return dispatched;
}

bool PumpUntil(const std::function<bool()>& done, DWORD realMs) {
  using Clock = std::chrono::steady_clock;
  // Real time, not the headless clock: other threads work in real time, and the headless clock
  // would stand still while this waits.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    PumpMessages();
    // Tested after each pump and before the quit and the time limit. So `done` is asked at least
    // once even when realMs is 0, and a condition met by the same pump that retrieved the quit
    // still counts as done.
    if (done()) return true;
    if (QuitCode(nullptr)) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    // Short slices: `done` may also turn on what another thread does without posting.
    user::AwaitPosted(static_cast<DWORD>(std::min<long long>(left, 20)));
  }
}

int WorkItemsRunning() { return user::WorkItemsRunning(); }

bool QuitCode(int* exitCode) { return user::QuitReceived(exitCode); }
int LoopSleeps() { return backend::headless::Sleeps(); }

void SetDisplayDpi(int dpi) { backend::headless::SetDpi(dpi); }
void SetDisplaySize(int width, int height) { backend::headless::SetDisplaySize(width, height); }

COLORREF WindowPixel(HWND hwnd, int x, int y) {
  user::Window* w = user::Find(hwnd);
  user::Window* top = w ? user::TopLevelOf(w) : nullptr;
  if (!top || !top->top) return kNoPixel;
  // A child has no surface of its own, so its client coordinates are shifted to where it lies on
  // the top-level's surface.
  POINT origin = user::SurfaceOrigin(w);
  cairo_surface_t* surface = top->top->surface.get();
  // Cairo may hold back drawing; its pixels may be read directly only after a flush.
  cairo_surface_flush(surface);
  int sx = origin.x + x;
  int sy = origin.y + y;
  if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(surface) ||
      sy >= cairo_image_surface_get_height(surface)) {
    return kNoPixel;
  }
  // The stride is in bytes and may be more than four times the width, so the row is found in bytes
  // first and then indexed by pixel.
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + sy * cairo_image_surface_get_stride(surface);
  uint32_t argb = reinterpret_cast<const uint32_t*>(row)[sx];
  // Cairo keeps red in the high colour byte, COLORREF in the low one: opaque red 0xFFFF0000
  // becomes 0x000000FF.
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Only a top-level window has a surface to write, so a child's handle gives false.
bool SaveWindowPng(HWND topLevel, const char* path) {
  user::Window* w = user::Find(topLevel);
  if (!w || !w->top || !path) return false;
  return cairo_surface_write_to_png(w->top->surface.get(), path) == CAIRO_STATUS_SUCCESS;
}

HCURSOR CurrentCursor() { return user::CurrentCursor(); }

bool DesktopMaximized(HWND topLevel) {
  user::Window* w = user::Find(topLevel);
  return w && w->top && backend::headless::Maximized(w->top->native);
}

void Reset() {
  for (HWND hwnd : user::AllWindows()) {
    user::Window* w = user::Find(hwnd);
    // The native handle is in the window's record, so it is used before RemoveWindow takes the
    // record away.
    if (w && w->top) backend::Current().destroyWindow(w->top->native);
    // The window's region is a GDI object too; left alive it would still count in LiveGdiObjects.
    if (w && w->region) DeleteObject(w->region);
    user::RemoveWindow(hwnd);
  }
  // Windows point at their class records, so the classes go only after the last window is removed.
  user::ForgetClasses();
  user::KillAllTimers();
  user::ResetQueue();
  user::ResetInput();
  user::ResetCursor();
  ClearMessageBoxes();
  // Comes last, so that events queued by the steps above are dropped as well.
  backend::headless::Reset();
}

}  // namespace platform_testing

/*
 * Keeps the running timers in one unsorted list and turns due ones into WM_TIMER messages when
 * asked; nothing fires by itself. SetTimer stamps a due time from the backend clock,
 * MillisecondsToNextTimer tells how long a caller may wait, and NextTimerMessage hands out one
 * message per call and re-arms that timer.
 */
#include "platform/user/timers.h"

#include <algorithm>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/user/user.h"
#include "platform/user/window_tree.h"

namespace user {
namespace {

// A window-less timer gets an id of its own, as Win32 gives one.
constexpr UINT_PTR kFirstThreadTimerId = 0x7FFF0000;
constexpr UINT kMinimumElapse = 10;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  DWORD due;
  TIMERPROC proc;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> timers;
  return timers;
}

// Signed distance on a clock that wraps after 49 days.
long Until(DWORD due, DWORD now) { return static_cast<long>(static_cast<int32_t>(due - now)); }

std::vector<Timer>::iterator FindTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = Timers();
  return std::find_if(timers.begin(), timers.end(),
                      [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
}

}  // namespace

bool NextTimerMessage(DWORD now, MSG* msg) {
  auto& timers = Timers();
  auto due = timers.end();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    // The most overdue timer wins, so a short period cannot starve a longer one that fell due
    // earlier.
    if (Until(it->due, now) <= 0 && (due == timers.end() || Until(it->due, due->due) < 0)) due = it;
  }
  if (due == timers.end()) return false;
  // The period restarts from now, so missed periods do not pile up: a 10 ms timer served 35 ms
  // late gives one message and is next due in 10 ms.
  due->due = now + due->elapse;
  *msg = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), now, {}};
  GetCursorPos(&msg->pt);
  return true;
}

long MillisecondsToNextTimer(DWORD now) {
  long next = -1;
  for (const Timer& t : Timers()) {
    // Overdue timers count as 0, which leaves -1 to mean no timers.
    long wait = std::max(0L, Until(t.due, now));
    if (next < 0 || wait < next) next = wait;
  }
  return next;
}

void KillTimersOf(HWND hwnd) {
  auto& timers = Timers();
  timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
               timers.end());
}

void KillAllTimers() { Timers().clear(); }

}  // namespace user

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  static UINT_PTR nextThreadTimer = user::kFirstThreadTimerId;
  if (hwnd && !user::Find(hwnd)) return 0;
  elapse = std::max(elapse, user::kMinimumElapse);
  DWORD due = backend::Current().now() + elapse;
  if (!hwnd) {
    // Without a window, a known id restarts its timer; zero or an unknown id is replaced by a
    // fresh one, which KillTimer then needs.
    auto existing = id ? user::FindTimer(nullptr, id) : user::Timers().end();
    if (existing == user::Timers().end()) {
      id = nextThreadTimer++;
      user::Timers().push_back({nullptr, id, elapse, due, proc});
    } else {
      *existing = {nullptr, id, elapse, due, proc};
    }
    return id;
  }
  // Starting a running timer again restarts its period.
  auto existing = user::FindTimer(hwnd, id);
  if (existing != user::Timers().end()) {
    *existing = {hwnd, id, elapse, due, proc};
  } else {
    user::Timers().push_back({hwnd, id, elapse, due, proc});
  }
  // A window's timer may have id 0, but returning 0 would read as failure. The stored id stays 0.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto it = user::FindTimer(hwnd, id);
  if (it == user::Timers().end()) return FALSE;
  user::Timers().erase(it);
  return TRUE;
}

DWORD GetTickCount() { return backend::Current().now(); }

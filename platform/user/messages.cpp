// The message queue and loop: posted messages first, then input, then paints,
// then timers; with nothing to do, GetMessageA sleeps on the backend until the
// next event or deadline.
#include <algorithm>
#include <deque>

#include "platform/backend/backend.h"
#include "platform/user/input.h"
#include "platform/user/messages_internal.h"
#include "platform/user/paint_internal.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"

namespace user {
namespace {

struct Queue {
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quitPosted = false;
  int quitCode = 0;
  bool quitReceived = false;
  int receivedCode = 0;
};

Queue& Q() {
  static Queue queue;
  return queue;
}

MSG MakeMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, msg, wParam, lParam, backend::Current().now(), {}};
  GetCursorPos(&m.pt);
  return m;
}

bool Matches(const MSG& m, HWND hwnd, UINT low, UINT high) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (low == 0 && high == 0) return true;
  return m.message >= low && m.message <= high;
}

bool TakeFrom(std::deque<MSG>& queue, MSG* msg, HWND hwnd, UINT low, UINT high, bool remove) {
  auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& m) { return Matches(m, hwnd, low, high); });
  if (it == queue.end()) return false;
  *msg = *it;
  if (remove) queue.erase(it);
  return true;
}

enum class Next { Message, Empty, Error };

Next NextMessage(MSG* msg, HWND hwnd, UINT low, UINT high, bool remove, bool mayWait) {
  Queue& q = Q();
  const backend::Driver& driver = backend::Current();
  for (;;) {
    if (TakeFrom(q.posted, msg, hwnd, low, high, remove)) return Next::Message;
    if (q.quitPosted) {
      *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
      if (remove) q.quitPosted = false;
      return Next::Message;
    }
    FetchEvents(0);
    if (q.input.empty()) ConvertEvents();
    if (!q.posted.empty()) continue;  // posted while converting (a leave) comes first
    if (TakeFrom(q.input, msg, hwnd, low, high, remove)) return Next::Message;
    DWORD now = driver.now();
    PostDueHover(now);
    if (!q.posted.empty()) continue;
    if (NextPaintMessage(msg, hwnd)) return Next::Message;
    if ((!hwnd || hwnd == msg->hwnd) && NextTimerMessage(now, msg)) return Next::Message;
    PresentAll();
    if (!mayWait) return Next::Empty;
    long timer = MillisecondsToNextTimer(now);
    long hover = MillisecondsToHover(now);
    long wait = timer < 0 ? hover : (hover < 0 ? timer : std::min(timer, hover));
    if (!FetchEvents(static_cast<int>(wait))) return Next::Error;
  }
}

}  // namespace

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Q().posted.push_back(MakeMessage(hwnd, msg, wParam, lParam));
}

void QueueInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Q().input.push_back(MakeMessage(hwnd, msg, wParam, lParam));
}

void QueueInputFront(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Q().input.push_front(MakeMessage(hwnd, msg, wParam, lParam));
}

bool InputQueued() { return !Q().input.empty(); }

void ForgetMessagesOf(HWND hwnd) {
  for (auto* queue : {&Q().posted, &Q().input}) {
    queue->erase(std::remove_if(queue->begin(), queue->end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                 queue->end());
  }
}

void ResetQueue() { Q() = Queue{}; }

bool QuitReceived(int* code) {
  if (Q().quitReceived && code) *code = Q().receivedCode;
  return Q().quitReceived;
}

}  // namespace user

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  auto next = user::NextMessage(msg, hwnd, filterMin, filterMax, true, true);
  if (next == user::Next::Error) return -1;
  if (msg->message == WM_QUIT) {
    user::Q().quitReceived = true;
    user::Q().receivedCode = static_cast<int>(msg->wParam);
    return FALSE;
  }
  return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  bool removing = remove & PM_REMOVE;
  if (user::NextMessage(msg, hwnd, filterMin, filterMax, removing, false) != user::Next::Message) return FALSE;
  if (msg->message == WM_QUIT && removing) {
    user::Q().quitReceived = true;
    user::Q().receivedCode = static_cast<int>(msg->wParam);
  }
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  user::Window* w = user::Find(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !user::Find(hwnd)) return FALSE;
  user::Post(hwnd, msg, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  user::Q().quitPosted = true;
  user::Q().quitCode = exitCode;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

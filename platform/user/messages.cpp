// The message queue and loop: posted messages first, then input, then paints,
// then timers; with nothing to do, GetMessageA sleeps on the backend until the
// next event or deadline. Other threads post into an inbox of their own and
// wake the sleeping loop; the GUI thread moves the inbox into the queue.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/backend/backend.h"
#include "platform/mci/warm_up.h"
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

Queue& MessageQueue() {
  static Queue queue;
  return queue;
}

// What other threads share with the GUI thread. Never destroyed: a worker
// may still post while the process exits. Closed once the loop has ended:
// a post is then refused, and its poster keeps what it carries.
struct Inbox {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<MSG> messages;
  bool closed = false;
  std::atomic<std::thread::id> guiThread{};
  std::atomic<int> workItems{0};
};

Inbox& In() {
  static Inbox* inbox = new Inbox;
  return *inbox;
}

bool OnGuiThread() { return In().guiThread.load() == std::this_thread::get_id(); }

// GUI thread only: registered and called there.
std::map<UINT, MessageDataFree>& DataFrees() {
  static std::map<UINT, MessageDataFree> frees;
  return frees;
}

void FreeDropped(const MSG& m) {
  auto found = DataFrees().find(m.message);
  if (found != DataFrees().end()) found->second(m.lParam);
}

void FreeAllDropped(std::deque<MSG>& queue) {
  for (const MSG& m : queue) FreeDropped(m);
  queue.clear();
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
  auto it =
      std::find_if(queue.begin(), queue.end(), [&](const MSG& m) { return Matches(m, hwnd, low, high); });
  if (it == queue.end()) return false;
  *msg = *it;
  if (remove) queue.erase(it);
  return true;
}

enum class Next { Message, Empty, Error };

// Messages from other threads join the queue stamped with the time they are taken in.
bool TakeInbox() {
  std::deque<MSG> arrived;
  {
    std::lock_guard<std::mutex> guard(In().lock);
    arrived.swap(In().messages);
  }
  for (const MSG& m : arrived) {
    if (m.hwnd && !Find(m.hwnd)) {  // destroyed since
      FreeDropped(m);
      continue;
    }
    MessageQueue().posted.push_back(MakeMessage(m.hwnd, m.message, m.wParam, m.lParam));
  }
  return !arrived.empty();
}

// A loop with no deadline and no input on a display that cannot wake it
// (headless) sleeps here while work items run, since they may still post.
bool AwaitWorkItems() {
  std::unique_lock<std::mutex> guard(In().lock);
  In().arrived.wait(guard, [] { return !In().messages.empty() || In().workItems.load() == 0; });
  return !In().messages.empty();
}

// The sound device loads in the background at the user's first click or key
// on a real screen: an untouched player stays small, and the double click
// that starts a song only opens a stream.
void WarmUpOnFirstPress(const MSG& m) {
  bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN ||
               m.message == WM_KEYDOWN;
  if (press && std::strcmp(backend::Current().name, "headless") != 0) WarmUpSoundDevice();
}

Next NextMessage(MSG* msg, HWND hwnd, UINT low, UINT high, bool remove, bool mayWait) {
  Queue& q = MessageQueue();
  const backend::Driver& driver = backend::Current();
  NoteGuiThread();
  for (;;) {
    TakeInbox();
    if (TakeFrom(q.posted, msg, hwnd, low, high, remove)) return Next::Message;
    if (q.quitPosted) {
      *msg = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
      if (remove) q.quitPosted = false;
      return Next::Message;
    }
    FetchEvents(0);
    if (q.input.empty()) ConvertEvents();
    if (!q.posted.empty()) continue;  // posted while converting (a leave) comes first
    if (TakeFrom(q.input, msg, hwnd, low, high, remove)) {
      WarmUpOnFirstPress(*msg);
      return Next::Message;
    }
    DWORD now = driver.now();
    PostDueHover(now);
    if (!q.posted.empty()) continue;
    if (NextPaintMessage(msg, hwnd)) return Next::Message;
    if ((!hwnd || hwnd == msg->hwnd) && NextTimerMessage(now, msg)) return Next::Message;
    PresentAll();
    // A post since the inbox was last looked at may have had its wake-up read
    // above already: taken in now, it cannot be slept through.
    if (TakeInbox()) continue;
    if (!mayWait) return Next::Empty;
    long timer = MillisecondsToNextTimer(now);
    long hover = MillisecondsToHover(now);
    long wait = timer < 0 ? hover : (hover < 0 ? timer : std::min(timer, hover));
    if (!FetchEvents(static_cast<int>(wait)) && !AwaitWorkItems()) return Next::Error;
  }
}

}  // namespace

void Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MessageQueue().posted.push_back(MakeMessage(hwnd, msg, wParam, lParam));
}

void NoteGuiThread() { In().guiThread.store(std::this_thread::get_id()); }

bool PostFromAnyThread(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(In().lock);
    if (In().closed) return false;
    if (!OnGuiThread()) In().messages.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
  }
  if (OnGuiThread()) {
    Post(hwnd, msg, wParam, lParam);
    return true;
  }
  In().arrived.notify_all();
  backend::Current().wake();
  return true;
}

// The loop has ended: what is still queued is freed, and later posts are refused.
void EndLoop() {
  std::deque<MSG> left;
  {
    std::lock_guard<std::mutex> guard(In().lock);
    In().closed = true;
    left.swap(In().messages);
  }
  FreeAllDropped(left);
  FreeAllDropped(MessageQueue().posted);
}

void WorkItemStarted() { ++In().workItems; }

void WorkItemEnded() {
  {
    std::lock_guard<std::mutex> guard(In().lock);
    --In().workItems;
  }
  In().arrived.notify_all();
}

int WorkItemsRunning() { return In().workItems.load(); }

bool AwaitPosted(DWORD realMs) {
  std::unique_lock<std::mutex> guard(In().lock);
  return In().arrived.wait_for(guard, std::chrono::milliseconds(realMs),
                               [] { return !In().messages.empty(); });
}

void QueueInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MessageQueue().input.push_back(MakeMessage(hwnd, msg, wParam, lParam));
}

void QueueInputFront(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MessageQueue().input.push_front(MakeMessage(hwnd, msg, wParam, lParam));
}

bool InputQueued() { return !MessageQueue().input.empty(); }

void ForgetMessagesOf(HWND hwnd) {
  for (auto* queue : {&MessageQueue().posted, &MessageQueue().input}) {
    auto gone =
        std::stable_partition(queue->begin(), queue->end(), [&](const MSG& m) { return m.hwnd != hwnd; });
    std::for_each(gone, queue->end(), FreeDropped);
    queue->erase(gone, queue->end());
  }
}

void ResetQueue() {
  std::deque<MSG> left;
  {
    std::lock_guard<std::mutex> guard(In().lock);
    left.swap(In().messages);
    In().closed = false;
  }
  FreeAllDropped(left);
  FreeAllDropped(MessageQueue().posted);
  MessageQueue() = Queue{};
}

bool QuitReceived(int* code) {
  if (MessageQueue().quitReceived && code) *code = MessageQueue().receivedCode;
  return MessageQueue().quitReceived;
}

}  // namespace user

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  auto next = user::NextMessage(msg, hwnd, filterMin, filterMax, true, true);
  if (next == user::Next::Error) return -1;
  if (msg->message == WM_QUIT) {
    user::MessageQueue().quitReceived = true;
    user::MessageQueue().receivedCode = static_cast<int>(msg->wParam);
    user::EndLoop();
    return FALSE;
  }
  return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  bool removing = remove & PM_REMOVE;
  if (user::NextMessage(msg, hwnd, filterMin, filterMax, removing, false) != user::Next::Message)
    return FALSE;
  if (msg->message == WM_QUIT && removing) {
    user::MessageQueue().quitReceived = true;
    user::MessageQueue().receivedCode = static_cast<int>(msg->wParam);
  }
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  user::Window* w = user::Find(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

// From another thread the window is looked up when the message is taken in.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (user::OnGuiThread() && hwnd && !user::Find(hwnd)) return FALSE;
  return user::PostFromAnyThread(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

void SetMessageDataFree(UINT msg, MessageDataFree free) {
  if (free)
    user::DataFrees()[msg] = free;
  else
    user::DataFrees().erase(msg);
}

void PostQuitMessage(int exitCode) {
  user::MessageQueue().quitPosted = true;
  user::MessageQueue().quitCode = exitCode;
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

// Whether a message posted from another thread always wakes a loop asleep on
// the real display: a worker posts one message at a time, at varied moments
// of the loop's turn, and waits for each to be handled. No timer runs, so a
// lost wake-up leaves a message unhandled for good.
//   post_probe [COUNT]   exit 0 when all were handled, 1 at the first one
//                        still waiting after 3 s
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "platform/win32.h"

namespace {

constexpr UINT WM_PROBE = WM_APP + 1;
constexpr UINT WM_PROBE_DONE = WM_APP + 2;

std::mutex Lock;
std::condition_variable Handled;
int HandledCount = 0;

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PROBE) {
    {
      std::lock_guard<std::mutex> guard(Lock);
      HandledCount = static_cast<int>(wParam);
    }
    Handled.notify_all();
    return 0;
  }
  if (msg == WM_PROBE_DONE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Post(HWND window, int count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pauseUs(0, 60);
  for (int n = 1; n <= count; ++n) {
    PostMessageA(window, WM_PROBE, static_cast<WPARAM>(n), 0);
    std::unique_lock<std::mutex> guard(Lock);
    if (!Handled.wait_for(guard, std::chrono::seconds(3), [n] { return HandledCount >= n; })) {
      std::printf("message %d of %d was not handled within 3 s\n", n, count);
      std::fflush(stdout);
      std::_Exit(1);
    }
    guard.unlock();
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
  }
  PostMessageA(window, WM_PROBE_DONE, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
  static char image;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(&image);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = ProbeProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "PostProbe";
  if (!RegisterClassExA(&windowClass)) return 2;
  HWND window = CreateWindowExA(0, "PostProbe", "post probe", WS_POPUP | WS_VISIBLE, 0, 0, 120, 80, nullptr,
                                nullptr, instance, nullptr);
  if (!window) return 2;
  std::thread poster(Post, window, count);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  poster.join();
  std::printf("%d messages, each handled\n", count);
  return 0;
}

// A fresh headless display per test, a recording window class, and helpers.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace user_test {

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Every message the recording class receives, and per-message overrides.
inline std::vector<Logged>& Log() {
  static std::vector<Logged> log;
  return log;
}

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
inline std::map<UINT, Handler>& Handlers() {
  static std::map<UINT, Handler> handlers;
  return handlers;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, msg, wParam, lParam});
  auto handler = Handlers().find(msg);
  if (handler != Handlers().end()) return handler->second(hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The messages of `hwnd` in order, limited to those of `interesting` when given.
inline std::vector<UINT> MessagesOf(HWND hwnd, std::vector<UINT> interesting = {}) {
  std::vector<UINT> out;
  for (const Logged& l : Log()) {
    if (l.hwnd != hwnd) continue;
    if (!interesting.empty() && std::find(interesting.begin(), interesting.end(), l.msg) == interesting.end())
      continue;
    out.push_back(l.msg);
  }
  return out;
}

inline const Logged* LastOf(UINT msg) {
  for (auto it = Log().rbegin(); it != Log().rend(); ++it) {
    if (it->msg == msg) return &*it;
  }
  return nullptr;
}

inline int CountOf(HWND hwnd, UINT msg) {
  int n = 0;
  for (const Logged& l : Log()) n += l.hwnd == hwnd && l.msg == msg;
  return n;
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform_testing::Reset();
    Log().clear();
    Handlers().clear();
  }
  void TearDown() override {
    platform_testing::Reset();
    Handlers().clear();
  }

  // A class with the recording procedure; its brush is deleted by the fixture.
  void Register(const char* name, UINT style = 0, COLORREF background = RGB(255, 255, 255)) {
    HBRUSH brush = CreateSolidBrush(background);
    brushes_.push_back(brush);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }

  // A visible top-level window at (x, y) on the screen, painted.
  HWND TopLevel(const char* cls, int x, int y, int width, int height, DWORD style = WS_POPUP | WS_VISIBLE) {
    HWND hwnd =
        CreateWindowExA(0, cls, "top", style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
    platform_testing::PumpMessages();
    return hwnd;
  }

  HWND Child(const char* cls, HWND parent, int x, int y, int width, int height,
             DWORD style = WS_CHILD | WS_VISIBLE, int id = 0) {
    return CreateWindowExA(0, cls, "", style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }

  ~UserTest() override {
    for (HBRUSH brush : brushes_) DeleteObject(brush);
  }

 private:
  std::vector<HBRUSH> brushes_;
};

}  // namespace user_test

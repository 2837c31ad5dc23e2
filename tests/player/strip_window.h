// A stand-in for the control strip (window table id 9) that counts what the
// engine makes it receive (progress timer ticks and paints) and, as the
// strip does, hands the song start its messages.
#pragma once
#include "base/window_table.h"
#include "platform/win32.h"
#include "player/engine.h"
#include "player/start_song.h"

namespace test_fixture {

struct StripCounts {
  int ticks = 0;
  int paints = 0;
};
inline StripCounts Strip;

inline LRESULT CALLBACK CountingStripProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam == ProgressTimer) ++Strip.ticks;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      ++Strip.paints;
      return 0;
    }
  }
  if (HandleSongStartMessage(msg, wParam, lParam)) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Creates the stand-in once and enters it under id 9.
inline HWND CountingStrip() {
  static HWND strip = [] {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CountingStripProc;
    wc.lpszClassName = "TestControlStrip";
    RegisterClassExA(&wc);
    HWND hwnd = CreateWindowExA(0, "TestControlStrip", "strip", WS_POPUP | WS_VISIBLE, 0, 0, 300, 60, nullptr,
                                nullptr, nullptr, nullptr);
    WindowTable[ControlStripId] = hwnd;
    return hwnd;
  }();
  return strip;
}

}  // namespace test_fixture

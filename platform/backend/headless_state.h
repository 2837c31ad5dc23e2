// The headless display's state, shared by its driver and the test hooks that
// drive it (platform/testing/).
#pragma once
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include "platform/backend/backend.h"

namespace backend::headless {

constexpr int kDefaultDpi = 96;
constexpr int kDefaultWidth = 1920;
constexpr int kDefaultHeight = 1080;

struct State {
  std::deque<Event> events;
  DWORD clock = 0;
  int sleeps = 0;
  int dpi = 0;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  Cursor cursor = Cursor::Arrow;
  std::string clipboard;
  uintptr_t lastWindow = 0;
  std::set<uintptr_t> maximized;  // windows the window manager would show maximised
};

State& DisplayState();

}  // namespace backend::headless

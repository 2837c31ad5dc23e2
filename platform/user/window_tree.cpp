/*
 * Owns the window records and maps handles to them, so callers can hold an HWND and look it up
 * again with Find after a handler may have destroyed the window. Parent links are followed upward
 * to reach the top-level window, add up positions and test visibility. A separate list holds the
 * stacking order of top-level windows, bottom first.
 */
#include "platform/user/window_tree.h"
#include "platform/user/messages_internal.h"

#include <algorithm>
#include <map>

#include "platform/gdi/surface_dc.h"

namespace user {
namespace {

// Handles are never reused, so a stale HWND never reaches a new window.
constexpr uintptr_t kFirstHandle = 0x10010;
constexpr uintptr_t kHandleStep = 4;

struct Tree {
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> topLevels;
  uintptr_t nextHandle = kFirstHandle;
};

Tree& WindowTree() {
  static Tree tree;
  return tree;
}

bool IsTopMost(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

}  // namespace

Region EmptyRegion() { return Region(cairo_region_create()); }

Region RectRegion(int left, int top, int right, int bottom) {
  // A reversed span becomes empty instead of negative: left 10 and right 4 give width 0.
  cairo_rectangle_int_t r{left, top, std::max(0, right - left), std::max(0, bottom - top)};
  return Region(cairo_region_create_rectangle(&r));
}

Region CopyRegion(const cairo_region_t* region) {
  return Region(region ? cairo_region_copy(region) : cairo_region_create());
}

Window* Find(HWND hwnd) {
  auto it = WindowTree().windows.find(hwnd);
  return it == WindowTree().windows.end() ? nullptr : it->second.get();
}

HWND AddWindow(std::unique_ptr<Window> window) {
  NoteGuiThread();
  Tree& t = WindowTree();
  HWND hwnd = reinterpret_cast<HWND>(t.nextHandle);
  t.nextHandle += kHandleStep;
  window->handle = hwnd;
  // Child and message-only windows stay out of the stacking order.
  if (!window->parent && !window->messageOnly) {
    t.topLevels.push_back(hwnd);
    RaiseTopLevel(hwnd);
  }
  t.windows.emplace(hwnd, std::move(window));
  return hwnd;
}

void RemoveWindow(HWND hwnd) {
  ForgetTopLevel(hwnd);
  WindowTree().windows.erase(hwnd);
}

const std::vector<HWND>& TopLevelOrder() { return WindowTree().topLevels; }

// Top-most windows stay above the others.
void RaiseTopLevel(HWND hwnd) {
  auto& order = WindowTree().topLevels;
  auto it = std::find(order.begin(), order.end(), hwnd);
  if (it == order.end()) return;
  order.erase(it);
  if (IsTopMost(hwnd)) {
    order.push_back(hwnd);
    return;
  }
  // An ordinary window goes just below the lowest top-most one: raising A in [A, B, T], with T
  // top-most, gives [B, A, T]. With no top-most window it lands at the end.
  auto firstTopMost = std::find_if(order.begin(), order.end(), IsTopMost);
  order.insert(firstTopMost, hwnd);
}

void ForgetTopLevel(HWND hwnd) {
  auto& order = WindowTree().topLevels;
  order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
}

std::vector<HWND> AllWindows() {
  // A copy of the handles, so a caller may destroy windows while walking it if it looks each one
  // up again.
  std::vector<HWND> all;
  for (auto& [hwnd, window] : WindowTree().windows) all.push_back(hwnd);
  return all;
}

Window* TopLevelOf(Window* window) {
  while (window && window->parent) window = Find(window->parent);
  return window;
}

POINT SurfaceOrigin(const Window* window) {
  POINT origin{0, 0};
  // The top-level window's own position is left out, as its surface starts at 0,0. A child at
  // 10,20 inside a child at 5,5 gives 15,25.
  while (window && window->parent) {
    origin.x += window->rect.left;
    origin.y += window->rect.top;
    window = Find(window->parent);
  }
  return origin;
}

POINT ScreenOrigin(const Window* window) {
  POINT origin = SurfaceOrigin(window);
  Window* top = TopLevelOf(const_cast<Window*>(window));
  if (top) {
    origin.x += top->rect.left;
    origin.y += top->rect.top;
  }
  return origin;
}

bool IsShown(const Window* window) {
  while (window) {
    if (!(window->style & WS_VISIBLE) || window->iconic) return false;
    window = window->parent ? Find(window->parent) : nullptr;
  }
  return true;
}

Region WindowArea(const Window* window) {
  POINT origin = SurfaceOrigin(window);
  Region area = RectRegion(origin.x, origin.y, origin.x + window->width(), origin.y + window->height());
  if (const cairo_region_t* shape = window->region ? gdi::RegionPixels(window->region) : nullptr) {
    // The shape is relative to the window, so a copy is shifted to the surface origin; moving the
    // stored region would displace it further on each call.
    Region moved = CopyRegion(shape);
    cairo_region_translate(moved.get(), origin.x, origin.y);
    cairo_region_intersect(area.get(), moved.get());
  }
  return area;
}

}  // namespace user

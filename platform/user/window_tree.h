// The window records behind HWND: a tree per top-level window, children kept
// from the bottom of the sibling order to the top (later-created above).
#pragma once
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/win32_types.h"

namespace user {

struct RegionDeleter {
  void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using Region = std::unique_ptr<cairo_region_t, RegionDeleter>;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

Region EmptyRegion();
Region RectRegion(int left, int top, int right, int bottom);
Region CopyRegion(const cairo_region_t* region);

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

// What only a top-level window has: a backend window and a backing surface.
struct TopLevelParts {
  backend::NativeWindow native = nullptr;
  Surface surface;
  Region dirty;         // painted, not yet presented
  bool mapped = false;  // the backend window is on screen
  bool hiddenWithOwner = false;
  // SetLayeredWindowAttributes, for a WS_EX_LAYERED window.
  COLORREF layerKey = 0;
  BYTE layerAlpha = 255;
  DWORD layerFlags = 0;
  bool shaped = false;  // the backend window was given a shape
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;
  RECT rect{};  // in the parent's client area; on screen for a top-level window
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::string text;  // ANSI (GBK)
  Region update;     // client coordinates
  bool erase = false;
  HRGN region = nullptr;  // window region, owned by the window
  bool zoomed = false;
  bool iconic = false;
  RECT restoreRect{};
  bool destroying = false;
  bool messageOnly = false;  // created under HWND_MESSAGE: neither child nor top-level
  std::unique_ptr<TopLevelParts> top;

  int width() const { return rect.right - rect.left; }
  int height() const { return rect.bottom - rect.top; }
};

Window* Find(HWND hwnd);
HWND AddWindow(std::unique_ptr<Window> window);
void RemoveWindow(HWND hwnd);
// Top-level windows from the bottom of the screen's order to the top.
const std::vector<HWND>& TopLevelOrder();
void RaiseTopLevel(HWND hwnd);
void ForgetTopLevel(HWND hwnd);
std::vector<HWND> AllWindows();

Window* TopLevelOf(Window* window);
// Where the window's client area starts in its top-level surface.
POINT SurfaceOrigin(const Window* window);
POINT ScreenOrigin(const Window* window);
// Visible itself and every ancestor visible, not minimised.
bool IsShown(const Window* window);
// The window's rectangle clipped by its own region, in surface pixels.
Region WindowArea(const Window* window);

}  // namespace user

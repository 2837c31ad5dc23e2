// The display under USER: one driver table, two drivers. `sdl` shows real
// windows; `headless` is an off-screen, clocked display for tests.
// SONABRI_BACKEND chooses ("sdl" unless it says "headless").
#pragma once
#include <cairo.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/win32_types.h"

namespace backend {

// A driver's own handle for one top-level window.
using NativeWindow = void*;

enum class EventType {
  MouseMove,
  MouseDown,
  MouseUp,
  MouseLeave,  // the pointer left every window of the program
  MouseWheel,  // `wheel`: 120 per notch away from the user; at the pointer's last place
  KeyDown,
  KeyUp,
  Text,           // committed text (keyboard or input method), UTF-8
  WindowMoved,    // moved by someone else (a window manager): x, y
  WindowResized,  // resized by someone else: x, y are width, height
  WindowExposed,  // needs presenting again
  WindowClose,    // the user asked to close it (window manager)
  WindowMinimized,
  WindowRestored,
  FocusGained,
  FocusLost,
  Wake,  // another thread posted a message
  Quit,  // the session asks the program to end (SIGTERM, SIGINT, SIGHUP)
};

struct Event {
  explicit Event(EventType kind = EventType::MouseMove) : type(kind) {}
  EventType type;
  NativeWindow window = nullptr;
  int x = 0;  // screen coordinates for mouse events
  int y = 0;
  int button = 0;  // 1 left, 2 middle, 3 right
  int key = 0;     // a Win32 virtual-key code
  int wheel = 0;   // MouseWheel: WHEEL_DELTA units, positive away from the user
  bool repeat = false;
  std::string text;  // UTF-8, for Text
};

enum class Cursor {
  Arrow,
  IBeam,
  Wait,
  Cross,
  SizeNWSE,
  SizeNESW,
  SizeWE,
  SizeNS,
  SizeAll,
  Hand,
  AppStarting,
  None
};

struct WindowSpec {
  int x, y, width, height;
  bool tooltip;  // top-most, never activated, not in the task bar, placed by the program alone
  const char* titleUtf8;
  bool topmost = false;     // kept above normal windows by the window manager
  bool toolWindow = false;  // a utility window: no task-bar entry
};

struct Driver {
  const char* name;
  bool (*init)();
  NativeWindow (*createWindow)(const WindowSpec& spec);
  void (*destroyWindow)(NativeWindow window);
  void (*showWindow)(NativeWindow window, bool show, bool activate);
  void (*placeWindow)(NativeWindow window, int x, int y, int width, int height);
  void (*minimizeWindow)(NativeWindow window);
  // The window manager's maximised state (on X11 _NET_WM_STATE_MAXIMIZED_VERT/HORZ); off restores it.
  void (*maximizeWindow)(NativeWindow window, bool on);
  void (*setTopmost)(NativeWindow window, bool on);
  // The window's shape in window pixels: `visible` null is the whole window;
  // `input` null follows `visible`, empty lets every click through. A driver
  // that cannot shape leaves the window whole and clickable.
  void (*setShape)(NativeWindow window, const cairo_region_t* visible, const cairo_region_t* input);
  void (*setOpacity)(NativeWindow window, double opacity);  // 0 to 1, where a compositor honours it
  void (*setTitle)(NativeWindow window, const char* utf8);
  // Straight-alpha 0xAARRGGBB pixels, top row first.
  void (*setIcon)(NativeWindow window, const uint32_t* argb, int width, int height);
  // Shows `dirty` (surface pixels) of the window's backing surface.
  void (*present)(NativeWindow window, cairo_surface_t* surface, const cairo_region_t* dirty);
  // Appends pending events; waits up to timeoutMs for the first one (0: no
  // wait, negative: no limit). The headless display "waits" by moving its clock.
  // May return with nothing (an event of no use to USER woke it); false only
  // when no event can ever come again (the display connection is gone).
  bool (*waitEvents)(int timeoutMs, std::deque<Event>& out);
  // Any thread: ends a waitEvents in progress (or the next one) with a Wake event.
  void (*wake)();
  DWORD (*now)();
  void (*setCursor)(Cursor shape);
  std::string (*clipboardText)();
  void (*setClipboardText)(const std::string& utf8);
  // Text input on or off; `caret` is the input method's anchor, screen pixels.
  void (*textInput)(NativeWindow window, bool on, RECT caret);
  void (*captureMouse)(bool on);
  int (*dpi)();
  RECT (*displayRect)();
  RECT (*workArea)();
  int (*messageBox)(const char* textUtf8, const char* captionUtf8, UINT type);
};

extern const Driver kSdlDriver;
extern const Driver kHeadlessDriver;

// The driver in use, initialised on first use.
const Driver& Current();

// The desktop's name for the program (X11 WM_CLASS, Wayland app_id); set before the driver starts.
void SetApplicationId(const std::string& id);
const std::string& ApplicationId();

}  // namespace backend

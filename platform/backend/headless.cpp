// The headless display: off-screen windows, input injected by tests, a clock
// that moves only when told to (or when the program sleeps until a deadline),
// a fixed DPI and screen size. Deterministic: nothing depends on real time.
#include "platform/backend/headless_state.h"

#include <cstdlib>

namespace backend {
namespace {

using headless::DisplayState;
using headless::kDefaultDpi;
using headless::State;

State& Headless() { return DisplayState(); }

int DpiFromEnvironment() {
  const char* value = std::getenv("SONABRI_DPI");
  int dpi = value ? std::atoi(value) : 0;
  return dpi > 0 ? dpi : kDefaultDpi;
}

bool Init() { return true; }

// Off-screen windows need nothing of the driver but a distinct handle: USER
// keeps their surfaces and rectangles.
NativeWindow CreateWindow(const WindowSpec&) {
  return reinterpret_cast<NativeWindow>(++Headless().lastWindow);
}
void DestroyWindow(NativeWindow) {}
void ShowWindow(NativeWindow, bool, bool) {}
void PlaceWindow(NativeWindow, int, int, int, int) {}

void MinimizeWindow(NativeWindow) {}
// Kept so tests can see what a window manager would have been told.
void MaximizeWindow(NativeWindow window, bool on) {
  if (on) {
    Headless().maximized.insert(reinterpret_cast<uintptr_t>(window));
  } else {
    Headless().maximized.erase(reinterpret_cast<uintptr_t>(window));
  }
}
// USER keeps the stacking and hit-tests layered windows itself.
void SetTopmost(NativeWindow, bool) {}
void SetShape(NativeWindow, const cairo_region_t*, const cairo_region_t*) {}
void SetOpacity(NativeWindow, double) {}
void SetTitle(NativeWindow, const char*) {}
void SetIcon(NativeWindow, const uint32_t*, int, int) {}
void Present(NativeWindow, cairo_surface_t*, const cairo_region_t*) {}

// Sleeping until a deadline lets the display's time pass; sleeping with no
// deadline and no input would never end, so it fails at once.
bool WaitEvents(int timeoutMs, std::deque<Event>& out) {
  State& s = Headless();
  if (s.events.empty() && timeoutMs != 0) {
    ++s.sleeps;
    if (timeoutMs < 0) return false;
    s.clock += timeoutMs;
  }
  while (!s.events.empty()) {
    out.push_back(std::move(s.events.front()));
    s.events.pop_front();
  }
  return true;
}

// Nothing to interrupt: the headless loop never sleeps in real time here; it
// waits for other threads' messages in USER instead.
void Wake() {}

DWORD Now() { return Headless().clock; }
void SetCursor(Cursor shape) { Headless().cursor = shape; }
std::string ClipboardText() { return Headless().clipboard; }
void SetClipboardText(const std::string& utf8) { Headless().clipboard = utf8; }
void TextInput(NativeWindow, bool, RECT) {}
void CaptureMouse(bool) {}

int Dpi() {
  if (Headless().dpi <= 0) Headless().dpi = DpiFromEnvironment();
  return Headless().dpi;
}

RECT DisplayRect() { return RECT{0, 0, Headless().width, Headless().height}; }
RECT WorkArea() { return DisplayRect(); }
int MessageBox(const char*, const char*, UINT) { return IDOK; }

}  // namespace

const Driver kHeadlessDriver = {
    .name = "headless",
    .init = Init,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .showWindow = ShowWindow,
    .placeWindow = PlaceWindow,
    .minimizeWindow = MinimizeWindow,
    .maximizeWindow = MaximizeWindow,
    .setTopmost = SetTopmost,
    .setShape = SetShape,
    .setOpacity = SetOpacity,
    .setTitle = SetTitle,
    .setIcon = SetIcon,
    .present = Present,
    .waitEvents = WaitEvents,
    .wake = Wake,
    .now = Now,
    .setCursor = SetCursor,
    .clipboardText = ClipboardText,
    .setClipboardText = SetClipboardText,
    .textInput = TextInput,
    .captureMouse = CaptureMouse,
    .dpi = Dpi,
    .displayRect = DisplayRect,
    .workArea = WorkArea,
    .messageBox = MessageBox,
};

namespace headless {

State& DisplayState() {
  static State state;
  return state;
}

}  // namespace headless
}  // namespace backend

// The sdl display: one borderless SDL window per top-level window, its
// backing surface shown through the SDL window surface (no GPU, no OpenGL),
// input, cursors, clipboard, text input and the display's DPI.
#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/desktop_dpi.h"
#include "platform/backend/quit_signals.h"
#include "platform/backend/x11_connection.h"
#include "platform/backend/x11_shape.h"

namespace backend {
namespace {

constexpr int kDefaultDpi = 96;

struct SdlState {
  std::array<SDL_Cursor*, static_cast<size_t>(Cursor::None)> cursors{};
  bool cursorHidden = false;
  // Set in Init, before another thread can reach the driver, and never changed.
  int wakeFd = -1;     // eventfd other threads write to wake the loop
  int displayFd = -1;  // the X connection the loop sleeps on; -1 on other drivers
  std::atomic<bool> quitRequested{false};
  // Other drivers: SDL's own wait, woken by an event pushed into SDL's queue.
  Uint32 wakeEvent = 0;
  std::atomic<bool> wakePending{false};  // one wake event in SDL's queue is enough
};

SdlState& Sdl() {
  static SdlState state;
  return state;
}

SDL_Window* Win(NativeWindow window) { return static_cast<SDL_Window*>(window); }

// SDL connects to the session bus inside SDL_InitSubSystem, on this thread and
// with no time limit (screen-saver inhibition, input methods), and libdbus
// launches a bus when none is named: a frozen bus would keep the window from
// appearing. SDL is given an address libdbus refuses at once, after which it
// leaves the bus alone for good (input methods go through XIM); the media
// controls reach the bus on a thread of their own.
class BusHiddenFromSdl {
 public:
  BusHiddenFromSdl() {
    if (const char* address = std::getenv(kVariable)) saved_ = address;
    setenv(kVariable, "disabled:", 1);
  }
  ~BusHiddenFromSdl() {
    if (saved_)
      setenv(kVariable, saved_->c_str(), 1);
    else
      unsetenv(kVariable);
  }
  BusHiddenFromSdl(const BusHiddenFromSdl&) = delete;
  BusHiddenFromSdl& operator=(const BusHiddenFromSdl&) = delete;

 private:
  static constexpr char kVariable[] = "DBUS_SESSION_BUS_ADDRESS";
  std::optional<std::string> saved_;
};

// Only a desktop display will do: SDL's off-screen and dummy drivers would
// run the program where nobody can see it. A user's choice among them comes first.
bool StartDesktopVideo() {
  std::vector<std::string> drivers = {"x11", "wayland"};
  if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && std::string(chosen) == "wayland") {
    std::swap(drivers[0], drivers[1]);
  }
  std::string why;
  BusHiddenFromSdl hidden;
  for (const std::string& driver : drivers) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    why += (why.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
  }
  std::fprintf(stderr, "sonabri: no X11 or Wayland display to show the window on (%s)\n", why.c_str());
  return false;
}

// The descriptor of SDL's X connection, learnt from a window that is never shown.
int ProbeDisplayFd() {
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  int fd = AttachX11Connection(probe);
  if (probe) SDL_DestroyWindow(probe);
  return fd;
}

void Wake();

// Runs on the signal watcher's thread, so it only raises a flag and wakes the loop.
void PushQuit() {
  Sdl().quitRequested = true;
  Wake();
}

bool Init() {
  // Software presentation keeps Mesa and LLVM out of the process.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Closing windows is USER's business; a quit means the session asked (a signal).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The desktop matches windows to the program's desktop entry by their class.
  // SDL reads it from the environment when video starts; a user's own setting wins.
  if (!ApplicationId().empty()) {
    setenv("SDL_VIDEO_X11_WMCLASS", ApplicationId().c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", ApplicationId().c_str(), 0);
  }
  if (!StartDesktopVideo()) return false;
  Sdl().wakeEvent = SDL_RegisterEvents(1);
  if (Sdl().wakeEvent == static_cast<Uint32>(-1)) return false;
  Sdl().wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (Sdl().wakeFd < 0) return false;
  Sdl().displayFd = ProbeDisplayFd();
  if (Sdl().displayFd >= 0) EndProgramWhenDisplayIsLost();
  WatchQuitSignals(PushQuit);
  return true;
}

NativeWindow CreateWindow(const WindowSpec& spec) {
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  if (spec.tooltip) flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
  // _NET_WM_STATE_ABOVE; _NET_WM_WINDOW_TYPE_UTILITY and the skip-taskbar state.
  if (spec.topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  if (spec.toolWindow && !spec.tooltip) flags |= SDL_WINDOW_UTILITY | SDL_WINDOW_SKIP_TASKBAR;
  SDL_Window* window = SDL_CreateWindow(spec.titleUtf8, spec.x, spec.y, std::max(1, spec.width),
                                        std::max(1, spec.height), flags);
  if (window) NoteX11Window(window);
  return window;
}

void DestroyWindow(NativeWindow window) {
  ForgetX11Window(Win(window));
  SDL_DestroyWindow(Win(window));
}

void ShowWindow(NativeWindow window, bool show, bool activate) {
  SDL_Window* w = Win(window);
  if (!show) {
    SDL_HideWindow(w);
    return;
  }
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, activate ? "0" : "1");
  if (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
  SDL_Window* focused = SDL_GetKeyboardFocus();
  SDL_ShowWindow(w);
  if (activate) {
    SDL_RaiseWindow(w);
  } else if (focused && focused != w) {
    // With no window manager SDL gives every window it maps the input focus;
    // a tooltip that took it would leave nothing focused once hidden, and
    // SDL cannot capture the mouse for a drag without a focused window.
    SDL_SetWindowInputFocus(focused);
  }
}

void PlaceWindow(NativeWindow window, int x, int y, int width, int height) {
  SDL_Window* w = Win(window);
  int oldX, oldY, oldW, oldH;
  SDL_GetWindowPosition(w, &oldX, &oldY);
  SDL_GetWindowSize(w, &oldW, &oldH);
  if (std::max(1, width) != oldW || std::max(1, height) != oldH)
    SDL_SetWindowSize(w, std::max(1, width), std::max(1, height));
  if (x != oldX || y != oldY) SDL_SetWindowPosition(w, x, y);
}

void MinimizeWindow(NativeWindow window) { SDL_MinimizeWindow(Win(window)); }

// A window manager maximises only a window it may resize (openbox drops the
// request for fixed size hints), so the window is resizable while maximised.
void MaximizeWindow(NativeWindow window, bool on) {
  SDL_Window* w = Win(window);
  if (on) {
    SDL_SetWindowResizable(w, SDL_TRUE);
    SDL_MaximizeWindow(w);
    return;
  }
  if (SDL_GetWindowFlags(w) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(w);
  SDL_SetWindowResizable(w, SDL_FALSE);
}

void SetTopmost(NativeWindow window, bool on) {
  SDL_SetWindowAlwaysOnTop(Win(window), on ? SDL_TRUE : SDL_FALSE);
}

// Only X11 shapes windows here; elsewhere (Wayland) the window stays whole and clickable.
void SetShape(NativeWindow window, const cairo_region_t* visible, const cairo_region_t* input) {
  X11SetShape(Win(window), visible, input);
}

void SetOpacity(NativeWindow window, double opacity) {
  SDL_SetWindowOpacity(Win(window), static_cast<float>(opacity));
}
void SetTitle(NativeWindow window, const char* utf8) { SDL_SetWindowTitle(Win(window), utf8); }

SDL_Surface* Wrap(cairo_surface_t* image) {
  return SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(image),
                                            cairo_image_surface_get_width(image),
                                            cairo_image_surface_get_height(image), 32,
                                            cairo_image_surface_get_stride(image), SDL_PIXELFORMAT_ARGB8888);
}

void SetIcon(NativeWindow window, const uint32_t* argb, int width, int height) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(Win(window), icon);
  SDL_FreeSurface(icon);
}

void Present(NativeWindow window, cairo_surface_t* surface, const cairo_region_t* dirty) {
  SDL_Surface* target = SDL_GetWindowSurface(Win(window));
  SDL_Surface* source = Wrap(surface);
  if (!target || !source) {
    if (source) SDL_FreeSurface(source);
    return;
  }
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  int count = cairo_region_num_rectangles(dirty);
  std::vector<SDL_Rect> rects;
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(dirty, i, &r);
    SDL_Rect rect{r.x, r.y, r.width, r.height};
    SDL_Rect to = rect;
    SDL_BlitSurface(source, &rect, target, &to);
    rects.push_back(rect);
  }
  SDL_FreeSurface(source);
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(Win(window), rects.data(), static_cast<int>(rects.size()));
}

int VirtualKey(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    default:
      return 0;
  }
}

// Screen coordinates from the window's position: SDL's global mouse state is
// not refreshed for synthetic pointer motion nor while a button is held, so
// the pointer is known from its events only.
Event MouseEvent(EventType type, Uint32 windowId, int x, int y, int button) {
  Event e{type};
  e.window = SDL_GetWindowFromID(windowId);
  int left = 0, top = 0;
  if (e.window) SDL_GetWindowPosition(Win(e.window), &left, &top);
  e.x = left + x;
  e.y = top + y;
  e.button = button == SDL_BUTTON_LEFT     ? 1
             : button == SDL_BUTTON_MIDDLE ? 2
             : button == SDL_BUTTON_RIGHT  ? 3
                                           : 0;
  return e;
}

// SDL reads a move under a reparenting window manager from the event, relative
// to the parent the window has when SDL looks: an event from before the window
// manager framed it comes out offset by the frame's place (twice the place).
// The server says where the window stands; SDL is told too, as mouse events and
// PlaceWindow go by what it believes.
void TakeTruePlace(SDL_Window* window, int* x, int* y) {
  int trueX = 0, trueY = 0;
  if (!X11WindowOrigin(window, &trueX, &trueY) || (trueX == *x && trueY == *y)) return;
  *x = trueX;
  *y = trueY;
  SDL_SetWindowPosition(window, trueX, trueY);
}

bool WindowEvent(const SDL_WindowEvent& we, Event* out) {
  static const std::pair<Uint8, EventType> kTypes[] = {
      {SDL_WINDOWEVENT_LEAVE, EventType::MouseLeave},
      {SDL_WINDOWEVENT_MOVED, EventType::WindowMoved},
      {SDL_WINDOWEVENT_SIZE_CHANGED, EventType::WindowResized},
      {SDL_WINDOWEVENT_EXPOSED, EventType::WindowExposed},
      {SDL_WINDOWEVENT_CLOSE, EventType::WindowClose},
      {SDL_WINDOWEVENT_MINIMIZED, EventType::WindowMinimized},
      {SDL_WINDOWEVENT_RESTORED, EventType::WindowRestored},
      {SDL_WINDOWEVENT_FOCUS_GAINED, EventType::FocusGained},
      {SDL_WINDOWEVENT_FOCUS_LOST, EventType::FocusLost},
  };
  for (const auto& [sdlType, type] : kTypes) {
    if (we.event != sdlType) continue;
    *out = Event{type};
    out->window = SDL_GetWindowFromID(we.windowID);
    out->x = we.data1;
    out->y = we.data2;
    if (type == EventType::WindowMoved && out->window) TakeTruePlace(Win(out->window), &out->x, &out->y);
    return true;
  }
  return false;
}

bool Convert(const SDL_Event& ev, Event* out) {
  if (ev.type == Sdl().wakeEvent) {
    Sdl().wakePending = false;
    return false;  // TakeWakeUps reports the wake
  }
  switch (ev.type) {
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
      *out = MouseEvent(EventType::MouseMove, ev.motion.windowID, ev.motion.x, ev.motion.y, 0);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
      *out = MouseEvent(ev.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp,
                        ev.button.windowID, ev.button.x, ev.button.y, ev.button.button);
      return out->button != 0;
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
      *out = Event{EventType::MouseWheel};
      out->window = SDL_GetWindowFromID(ev.wheel.windowID);
      const float notches =
          ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.preciseY : ev.wheel.preciseY;
      out->wheel = static_cast<int>(notches * 120.0f);
      return out->wheel != 0;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      *out = Event{ev.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp};
      out->window = SDL_GetWindowFromID(ev.key.windowID);
      out->key = VirtualKey(ev.key.keysym.sym);
      out->repeat = ev.key.repeat != 0;
      return out->key != 0;
    case SDL_TEXTINPUT:
      *out = Event{EventType::Text};
      out->window = SDL_GetWindowFromID(ev.text.windowID);
      out->text = ev.text.text;
      return true;
    case SDL_WINDOWEVENT:
      return WindowEvent(ev.window, out);
    case SDL_QUIT:
      *out = Event{EventType::Quit};
      return true;
    case SDL_SYSWMEVENT:
      if (ev.syswm.msg) SeeX11Event(*ev.syswm.msg);
      return false;
    default:
      return false;
  }
}

// Events with no meaning here (wheel, keymap changes, window-manager chatter) are dropped.
void TakeSdlEvent(const SDL_Event& ev, std::deque<Event>& out) {
  Event e{EventType::MouseMove};
  if (Convert(ev, &e)) out.push_back(std::move(e));
}

// Each SDL_PollEvent reads and flushes the connection first.
void TakeSdlEvents(std::deque<Event>& out) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) TakeSdlEvent(ev, out);
}

// What other threads asked for since the last look: a wake (a posted message) or a quit (a signal).
void TakeWakeUps(std::deque<Event>& out) {
  uint64_t count = 0;
  if (read(Sdl().wakeFd, &count, sizeof count) == sizeof count) out.push_back(Event{EventType::Wake});
  if (Sdl().quitRequested.exchange(false)) out.push_back(Event{EventType::Quit});
}

// x11: sleeps in poll on the connection and on the wake-ups. The connection's
// events come first: when the server is gone, the next read ends the program
// (EndProgramWhenDisplayIsLost) before a quit asked meanwhile is acted on.
// A window of ours destroyed by another program ends the loop as a lost display would.
bool WaitOnX11(int timeoutMs, std::deque<Event>& out) {
  if (X11WindowLost()) return false;
  TakeSdlEvents(out);
  TakeWakeUps(out);
  // SDL may read events into Xlib's queue after its last look (awaiting a reply as it pumps).
  if (!out.empty() || timeoutMs == 0 || X11EventsQueued()) return true;
  pollfd fds[] = {{Sdl().displayFd, POLLIN, 0}, {Sdl().wakeFd, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) < 0 && errno != EINTR) {
    std::perror("sonabri: waiting on the display");
    return false;
  }
  TakeSdlEvents(out);
  TakeWakeUps(out);
  return !X11WindowLost();
}

// Other drivers sleep in SDL until an event or the deadline; only a failed
// wait with no deadline means the display is gone.
bool WaitInSdl(int timeoutMs, std::deque<Event>& out) {
  SDL_Event ev;
  int got = timeoutMs < 0   ? SDL_WaitEvent(&ev)
            : timeoutMs > 0 ? SDL_WaitEventTimeout(&ev, timeoutMs)
                            : SDL_PollEvent(&ev);
  if (!got && timeoutMs < 0) {
    std::fprintf(stderr, "sonabri: the display connection is lost: %s\n", SDL_GetError());
    return false;
  }
  if (got) TakeSdlEvent(ev, out);
  TakeSdlEvents(out);
  TakeWakeUps(out);
  return true;
}

bool WaitEvents(int timeoutMs, std::deque<Event>& out) {
  return Sdl().displayFd >= 0 ? WaitOnX11(timeoutMs, out) : WaitInSdl(timeoutMs, out);
}

// Any thread. Xlib is the GUI thread's alone (pushing into SDL's queue would
// flush the X connection from here), so on x11 only the eventfd is written.
void Wake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = write(Sdl().wakeFd, &one, sizeof one);
  if (Sdl().displayFd >= 0 || Sdl().wakePending.exchange(true)) return;
  SDL_Event ev{};
  ev.type = Sdl().wakeEvent;
  if (SDL_PushEvent(&ev) != 1) Sdl().wakePending = false;
}

DWORD Now() { return SDL_GetTicks(); }

void SetCursor(Cursor shape) {
  SdlState& s = Sdl();
  if (shape == Cursor::None) {
    SDL_ShowCursor(SDL_DISABLE);
    s.cursorHidden = true;
    return;
  }
  static const SDL_SystemCursor kSystem[] = {
      SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_IBEAM,     SDL_SYSTEM_CURSOR_WAIT,
      SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZENESW,
      SDL_SYSTEM_CURSOR_SIZEWE,    SDL_SYSTEM_CURSOR_SIZENS,    SDL_SYSTEM_CURSOR_SIZEALL,
      SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_WAITARROW,
  };
  auto index = static_cast<size_t>(shape);
  if (!s.cursors[index]) s.cursors[index] = SDL_CreateSystemCursor(kSystem[index]);
  if (s.cursors[index]) SDL_SetCursor(s.cursors[index]);
  if (s.cursorHidden) {
    SDL_ShowCursor(SDL_ENABLE);
    s.cursorHidden = false;
  }
}

std::string ClipboardText() {
  char* text = SDL_GetClipboardText();
  std::string result = text ? text : "";
  SDL_free(text);
  return result;
}

void SetClipboardText(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }

// Text input stays on for the whole program, as every Win32 window gets
// WM_CHAR; the caret only places the input method's window.
void TextInput(NativeWindow window, bool on, RECT caret) {
  if (!on) return;
  int x = 0, y = 0;
  SDL_GetWindowPosition(Win(window), &x, &y);
  SDL_Rect rect{caret.left - x, caret.top - y, caret.right - caret.left, caret.bottom - caret.top};
  SDL_SetTextInputRect(&rect);
}

void CaptureMouse(bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }

// The desktop's logical DPI, never the monitor's physical one: that gives odd sizes.
int ReadDpi() {
  if (int dpi = ParseDpi(std::getenv("SONABRI_DPI"))) return dpi;
  if (int dpi = XftDpi()) return dpi;
  return kDefaultDpi;
}

// Read once: the program is laid out at its start's scale, and every device
// context is made at it (reading it opened an X connection per context).
int Dpi() {
  static const int dpi = ReadDpi();
  return dpi;
}

RECT ToRect(const SDL_Rect& r) { return RECT{r.x, r.y, r.x + r.w, r.y + r.h}; }

RECT DisplayRect() {
  SDL_Rect r{0, 0, 1920, 1080};
  SDL_GetDisplayBounds(0, &r);
  return ToRect(r);
}

RECT WorkArea() {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return DisplayRect();
  return ToRect(r);
}

Uint32 BoxFlags(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR:
      return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
      return SDL_MESSAGEBOX_WARNING;
    default:
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

int MessageBox(const char* textUtf8, const char* captionUtf8, UINT type) {
  std::vector<SDL_MessageBoxButtonData> buttons{{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"}};
  if ((type & 0x0F) == MB_OKCANCEL)
    buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"});
  SDL_MessageBoxData box{BoxFlags(type), nullptr, captionUtf8, textUtf8, static_cast<int>(buttons.size()),
                         buttons.data(), nullptr};
  int pressed = IDOK;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return IDOK;
  return pressed < 0 ? IDCANCEL : pressed;
}

}  // namespace

const Driver kSdlDriver = {
    .name = "sdl",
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

}  // namespace backend

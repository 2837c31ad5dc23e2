// Event dispatch: backend events wait here and are turned one at a time into
// the mouse, key, text and window messages they stand for, until a message is
// queued; what input keeps of a window is forgotten here as it goes.
#include <deque>

#include "platform/backend/backend.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/user/messages_internal.h"
#include "platform/user/mouse_internal.h"
#include "platform/user/paint_internal.h"
#include "platform/user/user.h"

namespace user {
namespace {

std::deque<backend::Event>& PendingEvents() {
  static std::deque<backend::Event> events;
  return events;
}

void OnWindowEvent(const backend::Event& e) {
  Window* top = TopLevelOfNative(e.window);
  if (!top) return;
  HWND hwnd = top->handle;
  switch (e.type) {
    case backend::EventType::WindowMoved:
      if (!top->iconic && (top->rect.left != e.x || top->rect.top != e.y)) {
        SetWindowPos(hwnd, nullptr, e.x, e.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case backend::EventType::WindowResized:
      if (!top->iconic && (top->width() != e.x || top->height() != e.y)) {
        SetWindowPos(hwnd, nullptr, 0, 0, e.x, e.y, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // The display starts a resized window afresh, our own resizes too: all of it is shown again.
      PresentWhole(Find(hwnd));
      break;
    case backend::EventType::WindowExposed:
      PresentWhole(top);
      break;
    case backend::EventType::WindowClose:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case backend::EventType::WindowMinimized:
      if (!top->iconic) ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case backend::EventType::WindowRestored:
      if (top->iconic) ShowWindow(hwnd, SW_RESTORE);
      PresentWhole(Find(hwnd));
      break;
    case backend::EventType::FocusGained:
      Activate(hwnd);
      break;
    case backend::EventType::FocusLost:
      OnFocusLost(hwnd);
      break;
    default:
      break;
  }
}

// As the session ends: every window of the program's own is asked to close, as by its close box.
void CloseTopLevelWindows() {
  for (HWND hwnd : TopLevelOrder()) {
    Window* w = Find(hwnd);
    if (w && !w->owner && !w->destroying) Post(hwnd, WM_CLOSE, 0, 0);
  }
}

void Handle(const backend::Event& e) {
  switch (e.type) {
    case backend::EventType::Quit:
      CloseTopLevelWindows();
      break;
    case backend::EventType::MouseMove:
      OnMouseMove(e);
      break;
    case backend::EventType::MouseDown:
    case backend::EventType::MouseUp:
      OnMouseButton(e);
      break;
    case backend::EventType::MouseWheel:
      OnMouseWheel(e);
      break;
    case backend::EventType::MouseLeave:
      OnMouseLeave();
      break;
    case backend::EventType::KeyDown:
    case backend::EventType::KeyUp:
      if (e.key == VK_ESCAPE && MovingOrSizing()) {
        CancelMoveSize();
        break;
      }
      OnKeyEvent(e);
      break;
    case backend::EventType::Text:
      OnTextEvent(e);
      break;
    case backend::EventType::Wake:
      break;  // the loop looks at the inbox anyway
    default:
      OnWindowEvent(e);
      break;
  }
}

}  // namespace

Window* TopLevelOfNative(backend::NativeWindow native) {
  for (HWND hwnd : TopLevelOrder()) {
    Window* w = Find(hwnd);
    if (w && w->top && w->top->native == native) return w;
  }
  return nullptr;
}

bool FetchEvents(int timeoutMs) {
  std::deque<backend::Event>& events = PendingEvents();
  return backend::Current().waitEvents(events.empty() ? timeoutMs : 0, events);
}

void ConvertEvents() {
  std::deque<backend::Event>& events = PendingEvents();
  while (!events.empty() && !InputQueued()) {
    backend::Event e = std::move(events.front());
    events.pop_front();
    Handle(e);
  }
}

void ForgetInputOf(HWND hwnd) {
  MouseState& mouse = Mouse();
  if (mouse.capture == hwnd) ReleaseCapture();
  if (mouse.under == hwnd) mouse.under = nullptr;
  if (mouse.tracking.hwnd == hwnd) mouse.tracking = Tracking{};
  if (mouse.lastClick.hwnd == hwnd) mouse.lastClick = Click{};
  if (mouse.moveSize.hwnd == hwnd) EndMoveSize();
  ForgetKeyboardOf(hwnd);
}

void ResetInput() {
  PendingEvents().clear();
  Mouse() = MouseState{};
  ResetKeyboard();
}

}  // namespace user
